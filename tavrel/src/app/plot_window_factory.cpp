#include "app/plot_window_factory.h"

#include "plots/time_domain_plot_window.h"

namespace tavrel {

QWidget* create_plot_window(const QString& mode, const std::vector<PlotChannel>& channels, QWidget* parent) {
    if (mode == "time_domain") return new TimeDomainPlotWindow(channels, parent);
    // The time-frequency windows arrive later; their commands stop after the selection.
    return nullptr;
}

}  // namespace tavrel
