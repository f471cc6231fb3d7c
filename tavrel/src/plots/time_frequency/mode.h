#pragma once
// The four views of the time–frequency window and the names each gives its plots and title.

#include <string>

#include "dsp/segment_analysis.h"

namespace tavrel {

enum class TimeFrequencyView { magnitude, magnitude_phase, periodogram, autocorrelation };

/// Autocorrelation wins over periodogram, which wins over phase; no flag means magnitude.
TimeFrequencyView resolve_view(bool show_phase, bool show_periodogram, bool show_autocorrelation);

/// The analysis the engine runs for a view (the lag view by the autocovariance toggle).
dsp::AnalysisMode analysis_mode(TimeFrequencyView view, bool autocovariance);

/// "Time – autocovariance", "Time – autocorrelation", "Time – periodogram", "Time – frequency
/// magnitude and phase" or "Time – frequency magnitude".
std::string view_title(TimeFrequencyView view, bool autocovariance);

/// The word a saved image's suggested name ends in: "time_frequency_magnitude",
/// "time_frequency_magnitude_and_phase", "time_periodogram", "time_autocorrelation" or
/// "time_autocovariance".
std::string export_kind(TimeFrequencyView view, bool autocovariance);

/// Left label of the analysis plots: "|X(f)|", "|X(f)|²", "R(τ)" or "C(τ)".
std::string spectrum_left_label(TimeFrequencyView view, bool autocovariance);

/// What the analysis trace shows, as its display tool tip names it.
std::string dft_spectrum_name(TimeFrequencyView view, bool autocovariance);

/// The status line's analysis field; engine_length is the FFT length in use.
std::string fft_kind_name(TimeFrequencyView view, bool autocovariance, std::size_t engine_length);

}  // namespace tavrel
