// The save button of the time-domain window.
#include <QStatusBar>

#include "plots/export/format_tumbler.h"
#include "plots/export/plot_export.h"
#include "plots/time_domain/plot_window.h"

namespace tavrel {

void TimeDomainPlotWindow::_save_plot() {
    const std::optional<QString> path = prompt_and_save_plot(this, _plots, _channels, _format_tumbler->current_format(),
                                                             "time_domain", [this] { _apply_window(); });
    // An empty path leaves the status line untouched, so nothing claims a save. The message stays
    // until something else, such as _write_status_line, writes the status bar.
    if (path) statusBar()->showMessage("Saved " + *path);
}

}  // namespace tavrel
