// The axis and naming rules of the time–frequency window, for its current state.
#include "plots/time_frequency/magnitude_window.h"

namespace tavrel {

std::vector<double> TimeFrequencyMagnitudeWindow::_freq_axis(std::size_t i) const {
    return freq_axis_values(_freq_axis_mode, static_cast<std::size_t>(_segment.n()), _rates[i]);
}

std::vector<double> TimeFrequencyMagnitudeWindow::_lag_values(std::size_t count, std::optional<double> rate) const {
    // With the time axis off the rate is withheld, so lags count samples even for a channel whose
    // rate is known.
    return lag_values(count, _show_time ? rate : std::nullopt);
}

std::string TimeFrequencyMagnitudeWindow::_freq_axis_label(std::size_t i) const {
    return freq_axis_label(_freq_axis_mode, _rates[i].has_value());
}

// One label can serve all channels because the constructor and the time toggle set _show_time only
// when every channel has a rate.
std::string TimeFrequencyMagnitudeWindow::_lag_axis_label() const { return lag_axis_label(_show_time); }

// Must follow the view as the plotted values do: lags for the autocorrelation and autocovariance,
// frequency bins otherwise.
std::string TimeFrequencyMagnitudeWindow::_secondary_axis_label(std::size_t i) const {
    return _view == TimeFrequencyView::autocorrelation ? _lag_axis_label() : _freq_axis_label(i);
}

// True when the axis values are whole numbers. A channel without a rate counts bins in Hz mode, as
// its values fall back to k; in normalized mode the answer is false with or without a rate.
bool TimeFrequencyMagnitudeWindow::_analysis_axis_counts(std::size_t i) const {
    if (_view == TimeFrequencyView::autocorrelation) return !(_show_time && _rates[i]);
    return _freq_axis_mode == FreqAxisMode::index || (_freq_axis_mode == FreqAxisMode::hz && !_rates[i]);
}

std::string TimeFrequencyMagnitudeWindow::_x_axis_label() const { return time_axis_label(_show_time); }

std::string TimeFrequencyMagnitudeWindow::_spectrum_left_label() const {
    return spectrum_left_label(_view, _use_autocovariance);
}

std::string TimeFrequencyMagnitudeWindow::_view_title() const { return view_title(_view, _use_autocovariance); }

std::string TimeFrequencyMagnitudeWindow::_dft_spectrum_name() const {
    return dft_spectrum_name(_view, _use_autocovariance);
}

}  // namespace tavrel
