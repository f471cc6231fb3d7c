/*
 * Turns an axis mode and an optional sample rate into axis values and the text beside them. The
 * functions keep no state, so values and label agree only if both are asked for with the same mode
 * and the same knowledge of the rate: without a rate, Hz falls back to plain indexes in both.
 */
#include "plots/time_frequency/axes.h"

namespace tavrel {

FreqAxisMode freq_axis_from_config(std::string_view text) {
    if (text == "index") return FreqAxisMode::index;
    if (text == "normalized") return FreqAxisMode::normalized;
    return FreqAxisMode::hz;
}

FreqAxisMode next_freq_axis(FreqAxisMode mode) {
    switch (mode) {
        case FreqAxisMode::hz:
            return FreqAxisMode::index;
        case FreqAxisMode::index:
            return FreqAxisMode::normalized;
        // Leaves the switch for the return below, which closes the cycle at Hz.
        case FreqAxisMode::normalized:
            break;
    }
    return FreqAxisMode::hz;
}

std::string freq_axis_name(FreqAxisMode mode) {
    switch (mode) {
        case FreqAxisMode::index:
            return "Coefficient index";
        case FreqAxisMode::normalized:
            return "Normalized frequency";
        case FreqAxisMode::hz:
            break;
    }
    return "Frequency (Hz)";
}

std::string freq_axis_status_name(FreqAxisMode mode) {
    switch (mode) {
        case FreqAxisMode::index:
            return "coefficient index";
        case FreqAxisMode::normalized:
            return "normalized (0\u20130.5)";
        case FreqAxisMode::hz:
            break;
    }
    return "Hz";
}

std::vector<double> freq_axis_values(FreqAxisMode mode, std::size_t n, std::optional<double> fs) {
    // The spectrum of n real values repeats itself above n/2, so n = 8 gives the five bins k = 0 …
    // 4.
    std::vector<double> bins(n / 2 + 1);
    double scale = 1.0;
    if (mode == FreqAxisMode::normalized) scale = 1.0 / static_cast<double>(n);
    // With fs = 1000 and n = 8 the bins lie 125 Hz apart and end at 500. Without a rate the scale
    // stays 1.
    if (mode == FreqAxisMode::hz && fs) scale = *fs / static_cast<double>(n);
    for (std::size_t k = 0; k < bins.size(); ++k) bins[k] = static_cast<double>(k) * scale;
    return bins;
}

std::string freq_axis_label(FreqAxisMode mode, bool has_rate) {
    if (mode == FreqAxisMode::hz && !has_rate) return freq_axis_name(FreqAxisMode::index);
    return freq_axis_name(mode);
}

std::vector<double> lag_values(std::size_t count, std::optional<double> rate) {
    std::vector<double> lags(count);
    // The rate is a divisor and must not be zero; at 100 samples per second, lag 5 becomes 0.05 s.
    for (std::size_t k = 0; k < count; ++k) lags[k] = rate ? static_cast<double>(k) / *rate : static_cast<double>(k);
    return lags;
}

std::string lag_axis_label(bool show_time) {
    return show_time ? "Lag (s)" : "Lag (samples)";
}

std::string time_axis_label(bool show_time) {
    return show_time ? "Time (s)" : "Sample";
}

}  // namespace tavrel
