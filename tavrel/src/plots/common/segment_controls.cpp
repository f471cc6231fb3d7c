/*
 * Drives a sliding segment and a vertical range from toolbar widgets, and tells the window by
 * signal when to redraw. Timer ticks, the step buttons and drags all change the one segment held
 * by reference, which must live as long as these controls are in use. Range changes reach the
 * YRange model and the boxes before a signal goes out, so listeners find the two in agreement.
 * Code that sets a toggle button blocks its signal and applies the consequences itself.
 */
#include "plots/common/segment_controls.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <initializer_list>
#include <utility>

#include "config/app_config.h"
#include "plots/common/time_shift_view_box.h"
#include "plots/segment/limits.h"

namespace tavrel {

SegmentMotionControls::SegmentMotionControls(SlidingSegment& segment, const AppConfig& config,
                                             const QString& advance_tip, QObject* window)
    : QObject(window), _segment(segment) {
    _timer = new QTimer(this);
    _timer->setObjectName("slidingTimer");
    connect(_timer, &QTimer::timeout, this, &SegmentMotionControls::_step_forward);

    _sliding = make_toolbar_button("Sliding", "Toggle sliding window (off = static)", true);
    connect(_sliding, &QToolButton::toggled, this, &SegmentMotionControls::_apply_sliding);
    _speed = make_int_box(1, 200, config.slide_hops_per_s, " hops/s", "Sliding speed: window hops per second");
    // Also takes effect in the middle of sliding: setInterval on a running timer restarts it with
    // the new interval.
    connect(_speed, &QSpinBox::valueChanged, this,
            [this](int hops) { _timer->setInterval(sliding_interval_ms(hops)); });
    // The hop is read at each step.
    _advance = make_int_box(1, 100, config.advance_percent, " %", advance_tip);
    connect(_advance, &QSpinBox::valueChanged, this, &SegmentMotionControls::advance_changed);
    _prev = make_toolbar_button("\u25C0", "Previous window");
    _next = make_toolbar_button("\u25B6", "Next window");
    connect(_prev, &QToolButton::clicked, this, &SegmentMotionControls::_step_backward);
    connect(_next, &QToolButton::clicked, this, &SegmentMotionControls::_step_forward);
}

void SegmentMotionControls::add_to(QToolBar* bar) {
    bar->addWidget(_sliding);
    bar->addWidget(make_toolbar_label("Speed"));
    bar->addWidget(_speed);
    bar->addSeparator();
    bar->addWidget(make_toolbar_label("Advance"));
    bar->addWidget(_advance);
    bar->addWidget(_prev);
    bar->addWidget(_next);
}

int SegmentMotionControls::advance_percent() const {
    return _advance->value();
}

bool SegmentMotionControls::sliding() const {
    return _sliding->isChecked();
}

void SegmentMotionControls::set_sliding(bool on) {
    {
        // Without the blocker, setChecked would run _apply_sliding through toggled, and the call
        // below would run it a second time.
        const QSignalBlocker blocker(_sliding);
        _sliding->setChecked(on);
    }
    _apply_sliding(on);
}

void SegmentMotionControls::_apply_sliding(bool on) {
    _prev->setEnabled(!on);
    _next->setEnabled(!on);
    if (on) {
        // The box's initial value never went through valueChanged, so the interval is read here
        // before the first start.
        _timer->setInterval(sliding_interval_ms(_speed->value()));
        _timer->start();
    } else {
        _timer->stop();
    }
}

// Serves both the timer and the Next button; a refused step emits no moved, and for Next the
// switch-off merely stops an idle timer.
void SegmentMotionControls::_step_forward() {
    if (_segment.step_forward(advance_percent()))
        emit moved();
    else
        set_sliding(false);  // at the largest start: sliding switches itself off
}

void SegmentMotionControls::_step_backward() {
    _segment.step_backward(advance_percent());
    emit moved();
}

// Start and finish events only change state and cursors; the events between them move the segment.
// Sliding stops at the start, so the timer can't step the segment under the user's hand.
void SegmentMotionControls::drag(ViewBoxDrag& event, TimeShiftViewBox& view_box,
                                 const std::vector<TimeShiftViewBox*>& boxes) {
    event.accept();
    const auto set_cursors = [&boxes](Qt::CursorShape shape) {
        for (TimeShiftViewBox* box : boxes) box->set_cursor(shape);
    };
    if (event.is_start) {
        _segment.begin_drag();
        set_sliding(false);
        set_cursors(Qt::ClosedHandCursor);
        return;
    }
    if (event.is_finish) {
        set_cursors(Qt::OpenHandCursor);
        return;
    }
    if (_segment.drag_by(drag_sample_shift(event, view_box, _segment.n()))) emit moved();
}

// Calls shown() before returning, so the window's data must be ready for it by then.
YRangeControls::YRangeControls(const AppConfig& config, const QString& auto_tip, std::function<SampleRange()> shown,
                               QObject* window)
    : QObject(window), _range(config.auto_range), _shown(std::move(shown)) {
    _auto = make_toolbar_button("Auto range", auto_tip, true);
    // Set before the connection: the handler would otherwise run now and reach boxes that are
    // still null.
    _auto->setChecked(config.auto_range);
    connect(_auto, &QToolButton::toggled, this, &YRangeControls::_on_auto_toggled);
    _gain = make_gain_cluster(config.gain_percent);
    connect(_gain.plus, &QToolButton::clicked, this, [this] { _nudge(+1); });
    connect(_gain.minus, &QToolButton::clicked, this, [this] { _nudge(-1); });
    _ymin = make_value_box();
    _ymax = make_value_box();
    connect(_ymin, &QDoubleSpinBox::valueChanged, this, &YRangeControls::_on_box_changed);
    connect(_ymax, &QDoubleSpinBox::valueChanged, this, &YRangeControls::_on_box_changed);
    // Seeded even while automatic, so that switching it off from the boxes starts from the data.
    _range.seed(_shown());
    _show_manual();
    _set_manual_enabled(!_range.automatic());
}

void YRangeControls::add_to(QToolBar* bar) {
    bar->addWidget(_auto);
    bar->addWidget(_gain.widget);
    bar->addWidget(make_toolbar_label("value min"));
    bar->addWidget(_ymin);
    bar->addWidget(make_toolbar_label("value max"));
    bar->addWidget(_ymax);
}

// With the button's signal blocked, _on_auto_toggled can't pass the currently shown extremes to
// the model over the restored state. In automatic mode the boxes keep their earlier numbers.
void YRangeControls::restore(const YRange::State& state) {
    _range.restore(state);
    {
        const QSignalBlocker blocker(_auto);
        _auto->setChecked(state.automatic);
    }
    _set_manual_enabled(!state.automatic);
    if (!state.automatic) _show_manual();
}

void YRangeControls::_on_auto_toggled(bool checked) {
    _set_manual_enabled(!checked);
    // The model switches before the boxes are filled, since _show_manual reads its limits and
    // takes them back only when it is no longer automatic.
    _range.set_automatic(checked, _shown());
    if (!checked) _show_manual();
    emit automatic_toggled();
}

void YRangeControls::_on_box_changed() {
    if (_range.automatic()) return;
    // Either box sends both values; a true result means the upper limit has to be read back from
    // the model into its box.
    if (_range.set_manual(_ymin->value(), _ymax->value())) set_quietly(_ymax, _range.manual().hi);
    emit manual_changed();
}

void YRangeControls::_nudge(int direction) {
    if (!_range.nudge(_gain.gain->value(), direction)) return;
    // Comes before the signal because it can round the model's limits, and listeners should read
    // the final ones.
    _show_manual();
    emit manual_changed();
}

// The boxes show the limits to six decimals; the model takes them back as shown, so that the
// plots and the next Gain step use what the user sees.
void YRangeControls::_show_manual() {
    set_quietly(_ymin, _range.manual().lo);
    set_quietly(_ymax, _range.manual().hi);
    // In automatic mode the boxes are only filled. In manual mode a limit of 0.12345678 shows as
    // 0.123457, and that becomes the model's value.
    if (_range.automatic()) return;
    if (_range.set_manual(_ymin->value(), _ymax->value())) set_quietly(_ymax, _range.manual().hi);
}

void YRangeControls::_set_manual_enabled(bool enabled) {
    // The element type is spelled out because the controls are of different widget classes, from
    // which a plain braced list could not deduce one.
    for (QWidget* control : std::initializer_list<QWidget*>{_ymin, _ymax, _gain.gain, _gain.plus, _gain.minus})
        control->setEnabled(enabled);
}

}  // namespace tavrel
