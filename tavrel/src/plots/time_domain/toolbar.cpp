// The toolbar of the time-domain window, left to right, with its initial values: its own
// window-length controls and the toggles of the display (grid, names, layout, waveform, x axis).
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <qcustomplot.h>

#include "config/app_config.h"
#include "plots/common/style.h"
#include "plots/common/tool_tips.h"
#include "plots/common/toolbar.h"
#include "plots/segment/limits.h"
#include "plots/time_domain/plot_window.h"
#include "plots/time_domain/tool_tips.h"
#include "shell/icons.h"

namespace tavrel {

// Adds the controls from left to right. The toggle buttons and the length box get their initial
// values before their signals are connected, so building the bar does not run their slots while
// later controls are still missing.
void TimeDomainPlotWindow::_build_toolbar() {
    const AppConfig config = _config();
    QToolBar* bar = add_plot_toolbar(this);

    _build_window_length_controls(bar);
    bar->addSeparator();
    // The range callback runs when the controls ask for it, so it reads the segment's start and
    // length of that moment, not those at construction.
    _y_range = new YRangeControls(
        config, "Automatic vertical dynamic range",
        [this] { return shown_range(_ys, _segment.start(), _window_length()); }, this);
    connect(_y_range, &YRangeControls::automatic_toggled, this, &TimeDomainPlotWindow::_apply_window);
    connect(_y_range, &YRangeControls::manual_changed, this, &TimeDomainPlotWindow::_apply_y_range);
    _y_range->add_to(bar);
    bar->addSeparator();
    _motion = new SegmentMotionControls(
        _segment, config, "Static-window advance as a percent of number of samples (default 1% of window)", this);
    connect(_motion, &SegmentMotionControls::moved, this, &TimeDomainPlotWindow::_apply_window);
    // The status line shows the hop, so it follows a new Advance at once.
    connect(_motion, &SegmentMotionControls::advance_changed, this, &TimeDomainPlotWindow::_write_status_line);
    _motion->add_to(bar);
    bar->addSeparator();
    _grid_btn = make_toolbar_button("Grid", "Toggle plot grid", true);
    _grid_btn->setChecked(config.grid);
    connect(_grid_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_grid_toggled);
    bar->addWidget(_grid_btn);
    add_toolbar_spacer(bar);
    _build_icon_buttons(bar);

    // The button was checked before its signal was connected, so the handler is called once by
    // hand to give the plots the configured grid. It reaches the plots that are in _plots by now.
    _on_grid_toggled(_grid_btn->isChecked());
}

void TimeDomainPlotWindow::_build_window_length_controls(QToolBar* bar) {
    bar->addWidget(make_toolbar_label("numder of samples"));
    _n_spin =
        make_int_box(static_cast<int>(MIN_WINDOW_LENGTH), static_cast<int>(MAX_WINDOW_LENGTH),
                     static_cast<int>(_segment.n()), "", "Window length in samples (x-axis). Press Enter to apply.");
    _n_spin->setObjectName("plotWindowLengthBox");
    _n_spin->setKeyboardTracking(false);
    _n_spin->installEventFilter(this);
    // The line edit inside a spin box is a child widget that receives its own events, hence the
    // event filter on both. It is also the source of returnPressed, which tells Enter apart from a
    // mere loss of focus; editingFinished fires for either.
    auto* n_edit = _n_spin->findChild<QLineEdit*>();
    n_edit->installEventFilter(this);
    connect(n_edit, &QLineEdit::returnPressed, this, &TimeDomainPlotWindow::_on_n_return_pressed);
    connect(_n_spin, &QSpinBox::editingFinished, this, &TimeDomainPlotWindow::_on_n_editing_finished);
    bar->addWidget(_n_spin);
    _btn_halve = make_toolbar_button("\u25C0", "Halve the time window length");
    _btn_double = make_toolbar_button("\u25B6", "Double the time window length");
    connect(_btn_halve, &QToolButton::clicked, this, &TimeDomainPlotWindow::_halve_n);
    connect(_btn_double, &QToolButton::clicked, this, &TimeDomainPlotWindow::_double_n);
    bar->addWidget(_btn_halve);
    bar->addWidget(_btn_double);
}

void TimeDomainPlotWindow::_build_icon_buttons(QToolBar* bar) {
    // Overlaying or stacking makes no difference to a single channel. The layout button is then
    // disabled and unchecked, and its tip is the one for the stacked state, even if _overlay is
    // true.
    const bool several = _channels.size() > 1;
    _name_btn = make_icon_button("plotNameButton", signal_name_toggle_icon(), "Hide signal name", true);
    _name_btn->setChecked(true);
    connect(_name_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_signal_name_toggled);

    _layout_btn = make_icon_button("plotLayoutButton", plot_window_mode_toggle_icon(),
                                   layout_tool_tip(_overlay && several), true);
    _layout_btn->setEnabled(several);
    _layout_btn->setChecked(_overlay && several);
    connect(_layout_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_plot_layout_toggled);

    _mode_btn =
        make_icon_button("plotModeButton", signal_mode_toggle_icon(), "Toggle continuous / discrete waveform", true);
    _mode_btn->setChecked(_discrete);
    connect(_mode_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_signal_mode_toggled);

    // Seconds need a sampling frequency for all channels. Without one the button is disabled, and
    // its tip gives the reason.
    _time_btn = make_icon_button("plotTimeAxisButton", time_sample_toggle_icon(),
                                 time_axis_tool_tip(_all_channels_have_fs(), _show_time), true);
    _time_btn->setChecked(_show_time);
    _time_btn->setEnabled(_all_channels_have_fs());
    connect(_time_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_time_axis_toggled);

    // This button has three roles: it arms a selection, cancels an armed one, and restores the
    // earlier view once a zoom is in force. _on_zoom_toggled tells them apart.
    _zoom_btn = make_icon_button("plotZoomButton", zoom_toggle_icon(), ZOOM_TOOL_TIP, true);
    connect(_zoom_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_zoom_toggled);

    // The order of this list is the order of the buttons on the bar.
    for (QToolButton* button : {_name_btn, _layout_btn, _mode_btn, _time_btn, _zoom_btn}) bar->addWidget(button);

    const ToolbarTail tail = add_toolbar_tail(bar, [this] { _save_plot(); });
    _format_tumbler = tail.format_tumbler;
    _exit_btn = tail.exit;
    connect(_exit_btn, &QToolButton::clicked, this, &TimeDomainPlotWindow::_return_to_tavrel);
}

// The common path for changes of the window length. The segment takes the value first, and the box
// is then filled from the segment, so the two agree afterwards. Pass redraw as false when the
// start is about to move as well, as the zoom code does, and call _apply_window once both are set.
void TimeDomainPlotWindow::_set_committed_n(long long n, bool redraw) {
    _segment.set_n(n);
    {
        // Blocked so that writing the value back is not mistaken for input by the user.
        const QSignalBlocker blocker(_n_spin);
        _n_spin->setValue(static_cast<int>(_segment.n()));
    }
    _refresh_n_buttons();
    if (redraw) _apply_window();
}

void TimeDomainPlotWindow::_refresh_n_buttons() {
    _btn_halve->setEnabled(_segment.can_halve());
    _btn_double->setEnabled(_segment.can_double());
}

// Integer division drops the remainder: a length of 7 asks for 3, and doubling that asks for 6, so
// halving and then doubling need not lead back to the same length.
void TimeDomainPlotWindow::_halve_n() {
    _set_committed_n(_segment.n() / 2, true);
}

void TimeDomainPlotWindow::_double_n() {
    _set_committed_n(2 * _segment.n(), true);
}

// Parses text still being edited before reading the value. The redraw follows even if the length
// is unchanged.
void TimeDomainPlotWindow::_on_n_return_pressed() {
    _n_spin->interpretText();  // text that does not parse leaves the previous value
    _set_committed_n(_n_spin->value(), true);
}

void TimeDomainPlotWindow::_on_n_editing_finished() {
    // Only Enter commits: leaving the box after typing or using the arrows puts N back.
    if (_n_spin->value() == _segment.n()) return;
    const QSignalBlocker blocker(_n_spin);
    _n_spin->setValue(static_cast<int>(_segment.n()));
}

void TimeDomainPlotWindow::_drag_time_window(ViewBoxDrag& event, TimeShiftViewBox& view_box) {
    _motion->drag(event, view_box, _view_boxes);
}

// The grid changes neither samples nor ranges, so a requested replot is enough and _apply_window
// is not needed. The same holds for the signal names below.
void TimeDomainPlotWindow::_on_grid_toggled(bool checked) {
    const double alpha = _config().grid_alpha;
    for (QCustomPlot* plot : _plots) set_plot_grid(plot, _style, checked, alpha);
    _frame_replot.request();
}

void TimeDomainPlotWindow::_on_signal_name_toggled(bool checked) {
    for (QCPLegend* legend : _legends) legend->setVisible(checked);
    _name_btn->setToolTip(signal_name_tool_tip(checked));
    _frame_replot.request();
}

// The new layout is stored before the plot area is rebuilt, and _apply_window comes last so that
// curves and ranges go into the rebuilt plots.
void TimeDomainPlotWindow::_on_plot_layout_toggled(bool checked) {
    _overlay = checked;
    _layout_btn->setToolTip(layout_tool_tip(checked));
    _build_plot_area();
    _apply_window();
}

// A full redraw is needed because stems and lines are built from the samples as different point
// lists, not merely styled differently.
void TimeDomainPlotWindow::_on_signal_mode_toggled(bool checked) {
    _discrete = checked;
    _mode_btn->setToolTip(waveform_tool_tip(checked));
    _apply_window();
}

void TimeDomainPlotWindow::_on_time_axis_toggled(bool checked) {
    // A request for seconds is refused if a channel lacks a sampling frequency. The button may
    // then be checked while _show_time is false, so it is put back below. Its signal is blocked
    // there, since the change would otherwise enter this slot again.
    _show_time = checked && _all_channels_have_fs();
    if (_time_btn->isChecked() != _show_time) {
        const QSignalBlocker blocker(_time_btn);
        _time_btn->setChecked(_show_time);
    }
    _time_btn->setToolTip(time_axis_tool_tip(_all_channels_have_fs(), _show_time));
    _update_x_labels();
    _apply_window();
}

void TimeDomainPlotWindow::_update_x_labels() {
    const QString label = _show_time ? "Time (s)" : "Sample";
    // Just the last plot carries the label. With three stacked plots, i = 2 gets the text and the
    // two above are cleared.
    for (std::size_t i = 0; i < _plots.size(); ++i) _plots[i]->xAxis->setLabel(i + 1 == _plots.size() ? label : "");
}

}  // namespace tavrel
