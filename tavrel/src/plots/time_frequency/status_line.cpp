#include "plots/time_frequency/status_line.h"

#include <algorithm>

#include "plots/common/rates.h"

namespace tavrel {
namespace {

constexpr const char* SEP = "  |  ";

std::string axis_field(const TimeFrequencyStatus& s) {
    if (s.view == TimeFrequencyView::autocorrelation) return s.show_time ? "lag (s)" : "lag (samples)";
    return freq_axis_status_name(s.freq_axis);
}

}  // namespace

std::string time_frequency_status_line(const TimeFrequencyStatus& s) {
    const long long len = static_cast<long long>(s.max_len);
    const long long last = std::max(s.start, std::min(s.start + s.n, len) - 1);
    std::string line = "Samples " + std::to_string(s.start) + "\u2013" + std::to_string(last) + " of " +
                       std::to_string(len);
    line += SEP + ("N=" + std::to_string(s.n));
    line += SEP + ("hop=" + std::to_string(s.hop) + " (" + std::to_string(s.advance_percent) + "% of N)");
    line += SEP + std::string(s.discrete ? "discrete" : "continuous");
    line += SEP + std::string(s.discrete_freq ? "DFT discrete" : "DFT continuous");
    line += SEP + std::string(s.several_channels ? "horizontal" : "vertical");
    line += SEP + std::string(s.show_time ? "time (s)" : "sample index");
    line += SEP + fft_kind_name(s.view, s.autocovariance, s.engine_length);
    line += SEP + axis_field(s);
    line += SEP + ("window=" + s.window_label);
    line += rates_status_part(s.rates);
    return line;
}

}  // namespace tavrel
