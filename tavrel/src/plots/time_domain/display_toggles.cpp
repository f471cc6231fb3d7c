// The toggles that change how the time-domain window draws: grid, names, layout, waveform mode
// and the x axis.
#include <QToolButton>

#include <qcustomplot.h>

#include "config/app_config.h"
#include "plots/common/style.h"
#include "plots/time_domain/plot_window.h"
#include "plots/common/tool_tips.h"
#include "plots/time_domain/tool_tips.h"

namespace tavrel {

// Applies the display toggles to the time-domain plots. Grid and names alter the existing plots
// and queue a replot, while the layout toggle builds new plots and then draws into them. Waveform
// mode and x axis set a flag that the redraw reads.
void TimeDomainPlotWindow::_on_grid_toggled(bool checked) {
    const double alpha = _config().grid_alpha;
    for (QCustomPlot* plot : _plots) {
        set_plot_grid(plot, _style, checked, alpha);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TimeDomainPlotWindow::_on_signal_name_toggled(bool checked) {
    for (QCPLegend* legend : _legends) legend->setVisible(checked);
    _name_btn->setToolTip(signal_name_tool_tip(checked));
    for (QCustomPlot* plot : _plots) plot->replot(QCustomPlot::rpQueuedReplot);
}

void TimeDomainPlotWindow::_on_plot_layout_toggled(bool checked) {
    _overlay = checked;
    _layout_btn->setToolTip(layout_tool_tip(checked));
    // Reads _overlay, so the flag is set first; the new plots stay without data until
    // _apply_window fills them.
    _build_plot_area();
    _apply_window();
}

void TimeDomainPlotWindow::_on_signal_mode_toggled(bool checked) {
    _discrete = checked;
    _mode_btn->setToolTip(waveform_tool_tip(checked));
    _apply_window();
}

void TimeDomainPlotWindow::_on_time_axis_toggled(bool checked) {
    // One channel without a usable rate keeps the whole window on sample numbers.
    _show_time = checked && _all_channels_have_fs();
    if (_time_btn->isChecked() != _show_time) {
        // Correcting the button must not emit toggled and enter this handler again.
        const QSignalBlocker blocker(_time_btn);
        _time_btn->setChecked(_show_time);
    }
    _time_btn->setToolTip(time_axis_tool_tip(_all_channels_have_fs(), _show_time));
    _update_x_labels();
    _apply_window();
}

void TimeDomainPlotWindow::_update_x_labels() {
    const QString label = _show_time ? "Time (s)" : "Sample";
    // Only the bottom plot carries the label: with three plots, i = 2 gives 3 == 3.
    for (std::size_t i = 0; i < _plots.size(); ++i) _plots[i]->xAxis->setLabel(i + 1 == _plots.size() ? label : "");
}

}  // namespace tavrel
