/*
 * Maps the mode key of a plot command to a newly created window.
 */
#include "app/plot_window_factory.h"

#include "plots/time_domain/plot_window.h"
#include "plots/time_frequency/magnitude_window.h"

namespace tavrel {

// The first flag is set for the phase mode, the second for the periodogram and the third for
// autocorrelation; plain magnitude sets none. An unknown key gives nullptr, on which
// _plot_selected returns.
QWidget* create_plot_window(const QString& mode, const std::vector<PlotChannel>& channels, QWidget* parent) {
    if (mode == "time_domain") return new TimeDomainPlotWindow(channels, parent);
    if (mode == "time_freq_magnitude") return new TimeFrequencyMagnitudeWindow(channels, false, false, false, parent);
    if (mode == "time_freq_magnitude_phase")
        return new TimeFrequencyMagnitudeWindow(channels, true, false, false, parent);
    if (mode == "time_periodogram") return new TimeFrequencyMagnitudeWindow(channels, false, true, false, parent);
    if (mode == "time_autocorrelation") return new TimeFrequencyMagnitudeWindow(channels, false, false, true, parent);
    return nullptr;
}

}  // namespace tavrel
