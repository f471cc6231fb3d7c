// The toolbar of the time–frequency window, left to right, with its initial values: its window
// length with the engine it sizes, and the "Signal windowing" menu of the DFT window kind.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "config/app_config.h"
#include "dsp/segment_analysis.h"
#include "plots/common/tool_tips.h"
#include "plots/common/toolbar.h"
#include "plots/time_frequency/magnitude_window.h"
#include "plots/time_frequency/tool_tips.h"
#include "shell/icons.h"

namespace tavrel {
namespace {

constexpr int N_LABEL_MIN_WIDTH = 52;

// Passes the size explicitly, because a string_view need not end in a null character.
QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString label_of(std::string_view kind) {
    return to_qstring(dsp::window_label(kind));
}

}  // namespace

// Creates the controls from the window's present state, so the segment, view, window kind and
// display flags must be set before it runs. Initial checks are made before the signals are
// connected, which keeps the slots from running on a half-built toolbar.
void TimeFrequencyMagnitudeWindow::_build_toolbar() {
    const AppConfig config = _config();
    QToolBar* bar = add_plot_toolbar(this);

    bar->addWidget(make_toolbar_label("Window length"));
    _n_label = make_toolbar_label(QString::number(_segment.n()));
    _n_label->setObjectName("plotWindowLengthLabel");
    // Reserves room so that a change in the number of digits does not shift the buttons beside it,
    // as long as the text fits.
    _n_label->setMinimumWidth(N_LABEL_MIN_WIDTH);
    _n_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(_n_label);
    _btn_halve = make_toolbar_button("\u25C0", "Halve the FFT window length");
    _btn_double = make_toolbar_button("\u25B6", "Double the FFT window length");
    // The length is read at the click, not captured here: from 1024 the buttons ask for 512 or
    // 2048, and from the new length after that.
    connect(_btn_halve, &QToolButton::clicked, this, [this] { _set_window_length(_segment.n() / 2); });
    connect(_btn_double, &QToolButton::clicked, this, [this] { _set_window_length(_segment.n() * 2); });
    bar->addWidget(_btn_halve);
    bar->addWidget(_btn_double);
    // Needs the label and both buttons, so it follows their creation.
    _refresh_n_controls();
    bar->addSeparator();

    // The callback reads the segment when it is called, so it reports the range of the samples in
    // view at that moment.
    _y_range = new YRangeControls(
        config, "Automatic vertical dynamic range (time plots)",
        [this] { return shown_range(_ys, _segment.start(), _segment.n()); }, this);
    // Switching the automatic range redraws everything, while a manual change takes the shorter
    // path that just rescales the time plots.
    connect(_y_range, &YRangeControls::automatic_toggled, this, &TimeFrequencyMagnitudeWindow::_apply_window);
    connect(_y_range, &YRangeControls::manual_changed, this, &TimeFrequencyMagnitudeWindow::_on_manual_range_changed);
    _y_range->add_to(bar);
    bar->addSeparator();

    // The Advance is read at each step: a change shows in the status line from the next redraw on.
    _motion =
        new SegmentMotionControls(_segment, config, "Window advance as a percent of N (default 1% of window)", this);
    // _apply_window() takes the new position from _segment, not from the signal.
    connect(_motion, &SegmentMotionControls::moved, this, &TimeFrequencyMagnitudeWindow::_apply_window);
    _motion->add_to(bar);
    bar->addSeparator();

    _grid_btn = make_toolbar_button("Grid", "Toggle plot grid", true);
    _grid_btn->setChecked(config.grid);
    connect(_grid_btn, &QToolButton::toggled, this, &TimeFrequencyMagnitudeWindow::_on_grid_toggled);
    bar->addWidget(_grid_btn);
    _build_window_menu(bar);
    add_toolbar_spacer(bar);
    _build_icon_buttons(bar);

    // The configured grid state was set before its signal was connected, so it is applied here by
    // hand, once.
    _on_grid_toggled(_grid_btn->isChecked());
    // Set last, when the controls above exist.
    _toolbar_ready = true;
}

// Adds the buttons that depend on the view. The lag view gets the autocovariance toggle and the
// other views get the frequency axis button, so this method leaves one of _acov_btn and
// _freq_axis_btn unassigned; code shared by the views has to allow for that.
void TimeFrequencyMagnitudeWindow::_build_icon_buttons(QToolBar* bar) {
    const bool lags = _view == TimeFrequencyView::autocorrelation;
    _name_btn = make_icon_button("plotNameButton", signal_name_toggle_icon(), signal_name_tool_tip(true), true);
    _name_btn->setChecked(true);
    connect(_name_btn, &QToolButton::toggled, this, &TimeFrequencyMagnitudeWindow::_on_signal_name_toggled);
    bar->addWidget(_name_btn);

    if (lags) {
        // Starts unchecked, which matches the autocorrelation tool tip.
        _acov_btn = make_icon_button("plotAcovButton", autocorrelation_autocovariance_toggle_icon(),
                                     autocovariance_tool_tip(false), true);
        connect(_acov_btn, &QToolButton::toggled, this, &TimeFrequencyMagnitudeWindow::_on_autocovariance_toggled);
        bar->addWidget(_acov_btn);
    }

    _mode_btn = make_icon_button("plotModeButton", signal_mode_toggle_icon(), WAVEFORM_INITIAL_TOOL_TIP, true);
    _mode_btn->setChecked(_discrete);
    connect(_mode_btn, &QToolButton::toggled, this, &TimeFrequencyMagnitudeWindow::_on_signal_mode_toggled);
    bar->addWidget(_mode_btn);

    // The tip names what the trace shows, which depends on the view and the autocovariance flag,
    // so both must be settled by now.
    _dft_btn = make_icon_button("plotDftButton", dft_display_toggle_icon(),
                                dft_display_tool_tip(_discrete_freq, _dft_spectrum_name()), true);
    _dft_btn->setChecked(_discrete_freq);
    connect(_dft_btn, &QToolButton::toggled, this, &TimeFrequencyMagnitudeWindow::_on_dft_display_toggled);
    bar->addWidget(_dft_btn);

    if (!lags) {
        // Not checkable: each click asks for the next of the axis modes, which on and off could
        // not express.
        _freq_axis_btn = make_icon_button("plotFreqAxisButton", dft_frequency_axis_selector_icon(),
                                          freq_axis_tool_tip(_freq_axis_mode), false);
        connect(_freq_axis_btn, &QToolButton::clicked, this, &TimeFrequencyMagnitudeWindow::_on_freq_axis_clicked);
        bar->addWidget(_freq_axis_btn);
    }

    // Seconds need a rate for each channel, so one channel without a rate disables the button.
    const bool every_rate = _all_channels_have_fs();
    _time_btn = make_icon_button("plotTimeAxisButton", time_sample_toggle_icon(),
                                 time_axis_tool_tip(every_rate, _show_time), true);
    _time_btn->setChecked(_show_time);
    _time_btn->setEnabled(every_rate);
    connect(_time_btn, &QToolButton::toggled, this, &TimeFrequencyMagnitudeWindow::_on_time_axis_toggled);
    bar->addWidget(_time_btn);

    const ToolbarTail tail = add_toolbar_tail(bar, [this] { _save_plot(); });
    // _save_plot() asks this control for the format when the save button is used.
    _format_tumbler = tail.format_tumbler;
    _exit_btn = tail.exit;
    connect(_exit_btn, &QToolButton::clicked, this, &QWidget::close);
}

// Sizes the table from the analysis mode as well as the window length: a switch between views or
// lag modes can need another length even when n stays the same.
void TimeFrequencyMagnitudeWindow::_rebuild_engine() {
    const auto length =
        dsp::analysis_engine_length(analysis_mode(_view, _use_autocovariance), static_cast<std::size_t>(_segment.n()));
    _engine = std::make_unique<dsp::FftLookupTable>(static_cast<std::int64_t>(length));
}

void TimeFrequencyMagnitudeWindow::_set_window_length(long long n) {
    // False means that the length is unchanged, so the table and the plots stay as they are.
    if (!_segment.set_n(n)) return;
    // Comes before the redraw, which reads the new length from _segment and would otherwise run it
    // through the old table.
    _rebuild_engine();
    _refresh_n_controls();
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_refresh_n_controls() {
    _n_label->setText(QString::number(_segment.n()));
    // Greys out a button when the segment cannot go further that way.
    _btn_halve->setEnabled(_segment.can_halve());
    _btn_double->setEnabled(_segment.can_double());
}

// Hands over the box under the pointer together with the boxes of all rows. No redraw is requested
// here; that is left to the moved signal, connected in _build_toolbar().
void TimeFrequencyMagnitudeWindow::_drag_time_window(ViewBoxDrag& event, TimeShiftViewBox& view_box) {
    std::vector<TimeShiftViewBox*> boxes;
    for (const ChannelPlots& row : _rows) boxes.push_back(row.view_box);
    _motion->drag(event, view_box, boxes);
}

void TimeFrequencyMagnitudeWindow::_build_window_menu(QToolBar* bar) {
    const QString label = label_of(_window_cache.kind());
    _window_btn = make_toolbar_button("Signal windowing", window_button_tool_tip(label));
    _window_btn->setObjectName("plotWindowKindButton");
    _window_btn->setCursor(Qt::PointingHandCursor);
    _window_btn->setPopupMode(QToolButton::InstantPopup);

    // The button is the parent, so Qt deletes the menu with it, and the action group goes with the
    // menu.
    _window_menu = new QMenu(_window_btn);
    _window_menu->setObjectName("plotWindowKindMenu");
    _window_header = _window_menu->addAction(window_menu_header(label));
    // Disabled, so it serves as a caption and cannot be chosen.
    _window_header->setEnabled(false);
    _window_menu->addSeparator();
    _window_actions = new QActionGroup(_window_menu);
    _window_actions->setExclusive(true);
    for (const dsp::WindowType& type : dsp::WINDOW_TYPES) {
        QAction* action = _window_menu->addAction(label_of(type.key));
        action->setCheckable(true);
        // The key travels with the action because the visible text is a label; later comparisons
        // use the key.
        action->setData(to_qstring(type.key));
        action->setChecked(type.key == _window_cache.kind());
        _window_actions->addAction(action);
    }
    connect(_window_menu, &QMenu::aboutToShow, this, &TimeFrequencyMagnitudeWindow::_refresh_window_menu);
    // triggered is not emitted by setChecked(), so checking the initial kind does not start a
    // redraw.
    connect(_window_actions, &QActionGroup::triggered, this, &TimeFrequencyMagnitudeWindow::_on_window_kind_chosen);
    _window_btn->setMenu(_window_menu);
    bar->addWidget(_window_btn);
}

// Brings the caption, tool tip and check mark in line with the cache, both when the menu opens and
// after a choice.
void TimeFrequencyMagnitudeWindow::_refresh_window_menu() {
    const QString label = label_of(_window_cache.kind());
    _window_header->setText(window_menu_header(label));
    _window_btn->setToolTip(window_button_tool_tip(label));
    for (QAction* action : _window_actions->actions()) {
        if (action->data().toString().toStdString() != _window_cache.kind()) continue;
        const QSignalBlocker blocker(action);
        action->setChecked(true);
        _window_menu->setActiveAction(action);
    }
}

void TimeFrequencyMagnitudeWindow::_on_window_kind_chosen(QAction* action) {
    const QString key = action->data().toString();
    const std::string kind = key.isEmpty() ? std::string(dsp::DEFAULT_WINDOW_KIND) : key.toStdString();
    // Choosing the kind already in use costs no redraw.
    if (kind == _window_cache.kind()) return;
    _window_cache.set_kind(kind);  // drops the old taper
    // Follows set_kind(), since the labels are read back from the cache.
    _refresh_window_menu();
    _apply_window();
}

}  // namespace tavrel
