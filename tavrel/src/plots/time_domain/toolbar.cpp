// The toolbar of the time-domain window, left to right, with its initial values.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include "config/app_config.h"
#include "plots/common/toolbar.h"
#include "plots/segment/limits.h"
#include "plots/time_domain/plot_window.h"
#include "plots/common/tool_tips.h"
#include "plots/time_domain/tool_tips.h"
#include "shell/icons.h"

namespace tavrel {

void TimeDomainPlotWindow::_build_toolbar() {
    const AppConfig config = _config();
    auto* bar = new QToolBar("Plot controls", this);
    bar->setObjectName("plotToolbar");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE));
    addToolBar(bar);

    _build_window_length_controls(bar);
    bar->addSeparator();
    _build_y_range_controls(bar, config);
    bar->addSeparator();
    _build_motion_controls(bar, config);
    bar->addSeparator();
    _grid_btn = make_toolbar_button("Grid", "Toggle plot grid", true);
    _grid_btn->setChecked(config.grid);
    connect(_grid_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_grid_toggled);
    bar->addWidget(_grid_btn);
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    _build_icon_buttons(bar);

    _seed_y_limits();
    _set_manual_y_enabled(!_auto_y->isChecked());
    _on_grid_toggled(_grid_btn->isChecked());
}

void TimeDomainPlotWindow::_build_window_length_controls(QToolBar* bar) {
    bar->addWidget(make_toolbar_label("numder of samples"));
    _n_spin = make_int_box(static_cast<int>(MIN_WINDOW_LENGTH), static_cast<int>(MAX_WINDOW_LENGTH),
                           static_cast<int>(_n_committed), "", "Window length in samples (x-axis). Press Enter to apply.");
    _n_spin->setObjectName("plotWindowLengthBox");
    _n_spin->setKeyboardTracking(false);
    _n_spin->installEventFilter(this);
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

void TimeDomainPlotWindow::_build_y_range_controls(QToolBar* bar, const AppConfig& config) {
    _auto_y = make_toolbar_button("Auto range", "Automatic vertical dynamic range", true);
    _auto_y->setChecked(config.auto_range);
    connect(_auto_y, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_auto_y_toggled);
    bar->addWidget(_auto_y);
    const GainCluster gain = make_gain_cluster(config.gain_percent);
    _gain_plus = gain.plus;
    _gain_minus = gain.minus;
    _gain = gain.gain;
    connect(_gain_plus, &QToolButton::clicked, this, [this] { _nudge_y_range(+1); });
    connect(_gain_minus, &QToolButton::clicked, this, [this] { _nudge_y_range(-1); });
    bar->addWidget(gain.widget);
    bar->addWidget(make_toolbar_label("value min"));
    _ymin = make_value_box();
    bar->addWidget(_ymin);
    bar->addWidget(make_toolbar_label("value max"));
    _ymax = make_value_box();
    bar->addWidget(_ymax);
    connect(_ymin, &QDoubleSpinBox::valueChanged, this, &TimeDomainPlotWindow::_apply_y_range);
    connect(_ymax, &QDoubleSpinBox::valueChanged, this, &TimeDomainPlotWindow::_apply_y_range);
}

void TimeDomainPlotWindow::_build_motion_controls(QToolBar* bar, const AppConfig& config) {
    _sliding = make_toolbar_button("Sliding", "Toggle sliding window (off = static)", true);
    connect(_sliding, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_sliding_toggled);
    bar->addWidget(_sliding);
    bar->addWidget(make_toolbar_label("Speed"));
    _speed = make_int_box(1, 200, config.slide_hops_per_s, " hops/s", "Sliding speed: window hops per second");
    connect(_speed, &QSpinBox::valueChanged, this, &TimeDomainPlotWindow::_update_timer_interval);
    bar->addWidget(_speed);
    bar->addSeparator();

    bar->addWidget(make_toolbar_label("Advance"));
    _advance = make_int_box(1, 100, config.advance_percent, " %",
                            "Static-window advance as a percent of number of samples (default 1% of window)");
    // The hop is read at each step; the status line shows it, so it follows at once.
    connect(_advance, &QSpinBox::valueChanged, this, &TimeDomainPlotWindow::_write_status_line);
    bar->addWidget(_advance);
    _btn_prev = make_toolbar_button("\u25C0", "Previous window");
    _btn_next = make_toolbar_button("\u25B6", "Next window");
    connect(_btn_prev, &QToolButton::clicked, this, &TimeDomainPlotWindow::_step_backward);
    connect(_btn_next, &QToolButton::clicked, this, &TimeDomainPlotWindow::_step_forward);
    bar->addWidget(_btn_prev);
    bar->addWidget(_btn_next);
}

void TimeDomainPlotWindow::_build_icon_buttons(QToolBar* bar) {
    const bool several = _channels.size() > 1;
    _name_btn = make_icon_button("plotNameButton", "Names", "Hide signal name", true);
    _name_btn->setChecked(true);
    connect(_name_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_signal_name_toggled);

    _layout_btn = make_icon_button("plotLayoutButton", "Layout", layout_tool_tip(_overlay && several), true);
    _layout_btn->setEnabled(several);
    _layout_btn->setChecked(_overlay && several);
    connect(_layout_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_plot_layout_toggled);

    _mode_btn = make_icon_button("plotModeButton", "Stems", "Toggle continuous / discrete waveform", true);
    _mode_btn->setChecked(_discrete);
    connect(_mode_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_signal_mode_toggled);

    _time_btn = make_icon_button("plotTimeAxisButton", "Time", time_axis_tool_tip(_all_channels_have_fs(), _show_time),
                                 true);
    _time_btn->setChecked(_show_time);
    _time_btn->setEnabled(_all_channels_have_fs());
    connect(_time_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_time_axis_toggled);

    _zoom_btn = make_icon_button("plotZoomButton", "Zoom", ZOOM_TOOL_TIP, true);
    connect(_zoom_btn, &QToolButton::toggled, this, &TimeDomainPlotWindow::_on_zoom_toggled);

    for (QToolButton* button : {_name_btn, _layout_btn, _mode_btn, _time_btn, _zoom_btn}) bar->addWidget(button);

    const ToolbarTail tail = add_toolbar_tail(bar);
    _save_cluster_slot = tail.save_cluster_slot;
    _exit_btn = tail.exit;
    connect(_exit_btn, &QToolButton::clicked, this, &TimeDomainPlotWindow::_return_to_tavrel);
}

}  // namespace tavrel
