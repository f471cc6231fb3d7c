/*
 * Turns a TimeFrequencyStatus into one line of text, reading nothing but that struct. The segment
 * text comes first, the display and analysis fields follow with a separator before each, and the
 * rates close the line.
 */
#include "plots/time_frequency/status_line.h"

#include "plots/common/rates.h"
#include "plots/segment/sliding_segment.h"

namespace tavrel {
namespace {

constexpr const char* SEP = "  |  ";

std::string axis_field(const TimeFrequencyStatus& s) {
    if (s.view == TimeFrequencyView::autocorrelation) return s.show_time ? "lag (s)" : "lag (samples)";
    return freq_axis_status_name(s.freq_axis);
}

}  // namespace

std::string time_frequency_status_line(const TimeFrequencyStatus& s) {
    std::string line = segment_status_text(s.start, s.n, s.max_len, s.hop, s.advance_percent);
    // The std::string is needed because two C strings cannot be joined with +.
    line += SEP + std::string(s.discrete ? "discrete" : "continuous");
    line += SEP + std::string(s.discrete_freq ? "DFT discrete" : "DFT continuous");
    line += SEP + std::string(s.several_channels ? "horizontal" : "vertical");
    line += SEP + std::string(s.show_time ? "time (s)" : "sample index");
    line += SEP + fft_kind_name(s.view, s.autocovariance, s.engine_length);
    line += SEP + axis_field(s);
    line += SEP + ("window=" + s.window_label);
    // Added without SEP, so any separator must come from the part itself.
    line += rates_status_part(s.rates);
    return line;
}

}  // namespace tavrel
