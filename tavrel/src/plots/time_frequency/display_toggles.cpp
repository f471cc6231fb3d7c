// The toggles that change how the time–frequency window draws: grid, names, autocovariance,
// discrete traces and the frequency and time axes.
#include <QToolButton>

#include <qcustomplot.h>

#include "config/app_config.h"
#include "plots/common/style.h"
#include "plots/common/tool_tips.h"
#include "plots/time_frequency/magnitude_window.h"
#include "plots/time_frequency/tool_tips.h"

namespace tavrel {

void TimeFrequencyMagnitudeWindow::_on_grid_toggled(bool checked) {
    const double alpha = _config().grid_alpha;  // read at every toggle: the main window may have changed it
    for (QCustomPlot* plot : _all_plots()) set_plot_grid(plot, _style, checked, alpha);
    // The grid leaves the traces as they are, so a redraw is enough and nothing is analysed again.
    _replot_all();
}

void TimeFrequencyMagnitudeWindow::_on_signal_name_toggled(bool checked) {
    for (QCustomPlot* plot : _all_plots()) plot->legend->setVisible(checked);
    _name_btn->setToolTip(signal_name_tool_tip(checked));
    _replot_all();
}

void TimeFrequencyMagnitudeWindow::_on_autocovariance_toggled(bool checked) {
    // Set before anything else: the axis label, the title and the tool tip below are all derived
    // from this flag.
    _use_autocovariance = checked;
    _acov_btn->setToolTip(autocovariance_tool_tip(checked));
    const QString label = QString::fromStdString(_spectrum_left_label());
    for (const ChannelPlots& row : _rows) row.analysis->yAxis->setLabel(label);
    _refresh_title();
    _refresh_dft_display_tip();
    // The flag also selects the analysis itself, so new labels alone would stand beside the old
    // curve; this recomputes it.
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_on_signal_mode_toggled(bool checked) {
    _discrete = checked;
    _mode_btn->setToolTip(waveform_tool_tip(checked));
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_on_dft_display_toggled(bool checked) {
    _discrete_freq = checked;
    // The tip depends on the discrete flag and on the spectrum's name, which is why the
    // autocovariance toggle refreshes it too.
    _refresh_dft_display_tip();
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_refresh_dft_display_tip() {
    _dft_btn->setToolTip(dft_display_tool_tip(_discrete_freq, _dft_spectrum_name()));
}

void TimeFrequencyMagnitudeWindow::_on_freq_axis_clicked() {
    // The analysis axis shows lags in this view, so a click changes nothing and the chosen
    // frequency unit is kept.
    if (_view == TimeFrequencyView::autocorrelation) return;
    _freq_axis_mode = next_freq_axis(_freq_axis_mode);
    _freq_axis_btn->setToolTip(freq_axis_tool_tip(_freq_axis_mode));
    _refresh_analysis_bottom_labels();
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_refresh_analysis_bottom_labels() {
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        _rows[i].analysis->xAxis->setLabel(QString::fromStdString(_secondary_axis_label(i)));
        // The phase plot exists only in the magnitude-and-phase view, and its axis is a frequency
        // axis, so it takes that label directly.
        if (_rows[i].phase) _rows[i].phase->xAxis->setLabel(QString::fromStdString(_freq_axis_label(i)));
    }
}

void TimeFrequencyMagnitudeWindow::_on_time_axis_toggled(bool checked) {
    const bool every_rate = _all_channels_have_fs();
    // Seconds need a rate for every channel, since all time plots share one label and one x range.
    // If one channel out of three has none, a press of the button leaves the axis in samples.
    _show_time = checked && every_rate;
    if (_time_btn->isChecked() != _show_time) {
        // Putting the button back would emit toggled while this change is still being handled; the
        // blocker holds that signal back.
        const QSignalBlocker blocker(_time_btn);
        _time_btn->setChecked(_show_time);
    }
    _time_btn->setToolTip(time_axis_tool_tip(every_rate, _show_time));
    const QString label = QString::fromStdString(_x_axis_label());
    for (const ChannelPlots& row : _rows) row.time->xAxis->setLabel(label);
    _refresh_analysis_bottom_labels();  // the lag axes follow the time axis
    _apply_window();
}

}  // namespace tavrel
