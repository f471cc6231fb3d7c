/*
 * Settles which view the window shows and derives from it the analysis to run and the texts for
 * the title, the axis, the tool tip, the status line and the export. The view is resolved once
 * from the flags; the other functions are plain lookups on it and keep no state. The
 * autocovariance flag makes a difference only in the autocorrelation view, so callers may pass it
 * unchanged in the others.
 */
#include "plots/time_frequency/mode.h"

namespace tavrel {

// The order of the tests decides when several flags are set: autocorrelation wins over
// periodogram, and periodogram over phase. Phase and periodogram together give the periodogram; no
// flag gives the magnitude.
TimeFrequencyView resolve_view(bool show_phase, bool show_periodogram, bool show_autocorrelation) {
    if (show_autocorrelation) return TimeFrequencyView::autocorrelation;
    if (show_periodogram) return TimeFrequencyView::periodogram;
    if (show_phase) return TimeFrequencyView::magnitude_phase;
    return TimeFrequencyView::magnitude;
}

dsp::AnalysisMode analysis_mode(TimeFrequencyView view, bool autocovariance) {
    switch (view) {
        case TimeFrequencyView::magnitude_phase:
            return dsp::AnalysisMode::magnitude_phase;
        case TimeFrequencyView::periodogram:
            return dsp::AnalysisMode::periodogram;
        case TimeFrequencyView::autocorrelation:
            // Autocovariance is not a view of its own but a variant of this one, so the flag picks
            // the mode here.
            return autocovariance ? dsp::AnalysisMode::autocovariance : dsp::AnalysisMode::autocorrelation;
        case TimeFrequencyView::magnitude:
            // Magnitude falls out to the return below, which also gives the function a result for
            // a value outside the enumeration. The lookups below that end the same way follow this
            // pattern.
            break;
    }
    return dsp::AnalysisMode::magnitude;
}

std::string view_title(TimeFrequencyView view, bool autocovariance) {
    switch (view) {
        case TimeFrequencyView::autocorrelation:
            return autocovariance ? "Time \u2013 autocovariance" : "Time \u2013 autocorrelation";
        case TimeFrequencyView::periodogram:
            return "Time \u2013 periodogram";
        case TimeFrequencyView::magnitude_phase:
            return "Time \u2013 frequency magnitude and phase";
        case TimeFrequencyView::magnitude:
            break;
    }
    return "Time \u2013 frequency magnitude";
}

std::string spectrum_left_label(TimeFrequencyView view, bool autocovariance) {
    switch (view) {
        case TimeFrequencyView::autocorrelation:
            return autocovariance ? "C(\u03c4)" : "R(\u03c4)";
        case TimeFrequencyView::periodogram:
            return "|X(f)|\u00b2";
        // Covers both magnitude views, as their analysis plots show the same quantity; the phase
        // has its own plot and label. A new view would get this label too unless it is given a
        // case.
        default:
            return "|X(f)|";
    }
}

std::string dft_spectrum_name(TimeFrequencyView view, bool autocovariance) {
    switch (view) {
        case TimeFrequencyView::autocorrelation:
            return autocovariance ? "autocovariance" : "autocorrelation";
        case TimeFrequencyView::periodogram:
            return "periodogram";
        case TimeFrequencyView::magnitude_phase:
            return "DFT magnitude and phase";
        case TimeFrequencyView::magnitude:
            break;
    }
    return "DFT magnitude";
}

std::string fft_kind_name(TimeFrequencyView view, bool autocovariance, std::size_t engine_length) {
    switch (view) {
        case TimeFrequencyView::autocorrelation:
            // The engine length is named here because it is held apart from the window length:
            // 2048 gives "autocorrelation (DFT 2048)". The std::string is needed, as two character
            // literals cannot be joined with +.
            return std::string(autocovariance ? "autocovariance" : "autocorrelation") + " (DFT " +
                   std::to_string(engine_length) + ")";
        case TimeFrequencyView::periodogram:
            return "periodogram |X|\u00b2";
        case TimeFrequencyView::magnitude_phase:
            return "FFT magnitude+phase";
        case TimeFrequencyView::magnitude:
            break;
    }
    return "FFT";
}

// Gives each view, and the autocovariance variant, a distinct name in lower-case ASCII with
// underscores, unlike the titles with their dashes and spaces.
std::string export_kind(TimeFrequencyView view, bool autocovariance) {
    switch (view) {
        case TimeFrequencyView::magnitude_phase:
            return "time_frequency_magnitude_and_phase";
        case TimeFrequencyView::periodogram:
            return "time_periodogram";
        case TimeFrequencyView::autocorrelation:
            return autocovariance ? "time_autocovariance" : "time_autocorrelation";
        case TimeFrequencyView::magnitude:
            break;
    }
    return "time_frequency_magnitude";
}

}  // namespace tavrel
