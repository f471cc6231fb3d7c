#pragma once
// The x axes of the time–frequency window: frequency axes in three units, lag axes and the
// label of the time axis. Plain values, so the rules can be checked without a window.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

/// The phase plots always show −180 … 180 degrees.
inline constexpr double PHASE_LIMIT_DEGREES = 180.0;

/// The frequency-axis modes, in their cycling order.
enum class FreqAxisMode { hz = 0, index = 1, normalized = 2 };

/// "hz", "index", "normalized"; anything else gives Hz.
FreqAxisMode freq_axis_from_config(std::string_view text);
FreqAxisMode next_freq_axis(FreqAxisMode mode);
/// "Frequency (Hz)", "Coefficient index", "Normalized frequency".
std::string freq_axis_name(FreqAxisMode mode);
/// "Hz", "coefficient index", "normalized (0–0.5)".
std::string freq_axis_status_name(FreqAxisMode mode);

/// Bins k = 0 … n/2: k·fs/n in Hz (k without a rate), k/n normalised, k as an index.
std::vector<double> freq_axis_values(FreqAxisMode mode, std::size_t n, std::optional<double> fs);
/// The axis name of the mode, except "Coefficient index" in Hz for a channel without a rate.
std::string freq_axis_label(FreqAxisMode mode, bool has_rate);

/// Lags 0 … count−1, in seconds when a rate is given.
std::vector<double> lag_values(std::size_t count, std::optional<double> rate);
/// "Lag (s)" or "Lag (samples)".
std::string lag_axis_label(bool show_time);
/// "Time (s)" or "Sample".
std::string time_axis_label(bool show_time);

}  // namespace tavrel
