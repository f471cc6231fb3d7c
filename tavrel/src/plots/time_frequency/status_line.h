#pragma once
// The status line of the time–frequency window, built from the state it reports.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plots/time_frequency/axes.h"
#include "plots/time_frequency/mode.h"

namespace tavrel {

struct TimeFrequencyStatus {
    long long start = 0;
    long long n = 4;
    std::size_t engine_length = 4;
    std::size_t max_len = 0;
    long long hop = 1;
    int advance_percent = 1;
    bool discrete = false;
    bool discrete_freq = false;
    bool several_channels = false;
    bool show_time = false;
    TimeFrequencyView view = TimeFrequencyView::magnitude;
    bool autocovariance = false;
    FreqAxisMode freq_axis = FreqAxisMode::hz;
    std::string window_label;
    std::vector<std::optional<double>> rates;  // one per channel; absent when it has none
};

std::string time_frequency_status_line(const TimeFrequencyStatus& status);

}  // namespace tavrel
