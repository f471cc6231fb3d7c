// The save button of the time–frequency window.
#include <QStatusBar>

#include "plots/export/format_tumbler.h"
#include "plots/export/plot_export.h"
#include "plots/time_frequency/magnitude_window.h"

namespace tavrel {

void TimeFrequencyMagnitudeWindow::_save_plot() {
    // Every time plot, then every analysis plot, then every phase plot, each in channel order.
    std::vector<QCustomPlot*> plots;
    for (QCustomPlot* ChannelPlots::*column : {&ChannelPlots::time, &ChannelPlots::analysis, &ChannelPlots::phase})
        for (const ChannelPlots& row : _rows)
            if (row.*column) plots.push_back(row.*column);
    const QString kind = QString::fromStdString(export_kind(_view, _use_autocovariance));
    const std::optional<QString> path = prompt_and_save_plot(this, plots, _channels, _format_tumbler->current_format(),
                                                             kind, [this] { _apply_window(); });
    if (path) statusBar()->showMessage("Saved " + *path);
}

}  // namespace tavrel
