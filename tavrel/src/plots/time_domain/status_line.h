#pragma once
// The status line of the time-domain window, built from the state it reports.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

struct TimeDomainStatus {
    long long start = 0;
    long long n = 2;
    std::size_t max_len = 0;
    long long hop = 1;
    int advance_percent = 1;
    bool discrete = false;
    bool overlay = true;
    bool show_time = false;
    std::vector<std::optional<double>> rates;  // one per channel; absent when it has none
    bool zoomed = false;
};

std::string time_domain_status_line(const TimeDomainStatus& status);

}  // namespace tavrel
