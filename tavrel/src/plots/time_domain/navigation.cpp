// Moving the time-domain window: window length N, stepping, sliding and dragging.
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "plots/common/plot_common.h"
#include "plots/segment/limits.h"
#include "plots/time_domain/plot_window.h"

namespace tavrel {

// Changes which samples are shown by moving the start or changing the length N. Halving, doubling
// and Enter all commit N through _set_committed_n, which clamps it and brings the box and buttons
// into line. Steps, timer slides and drags keep the start between 0 and _max_start(), then redraw
// through _apply_window. With redraw false, N changes but the start is not clamped again.
void TimeDomainPlotWindow::_set_committed_n(long long n, bool redraw) {
    _n_committed = std::clamp(n, MIN_WINDOW_LENGTH, MAX_WINDOW_LENGTH);
    {
        const QSignalBlocker blocker(_n_spin);
        _n_spin->setValue(static_cast<int>(_n_committed));
    }
    _refresh_n_buttons();
    if (!redraw) return;
    _start = std::min(_start, _max_start());
    _apply_window();
}

void TimeDomainPlotWindow::_refresh_n_buttons() {
    _btn_halve->setEnabled(_n_committed / 2 >= MIN_WINDOW_LENGTH);
    // Comparing with half the maximum lets the button work only while a full doubling still fits.
    _btn_double->setEnabled(_n_committed <= MAX_WINDOW_LENGTH / 2);
}

void TimeDomainPlotWindow::_halve_n() { _set_committed_n(std::max(MIN_WINDOW_LENGTH, _n_committed / 2), true); }

void TimeDomainPlotWindow::_double_n() { _set_committed_n(std::min(MAX_WINDOW_LENGTH, 2 * _n_committed), true); }

void TimeDomainPlotWindow::_on_n_return_pressed() {
    _n_spin->interpretText();  // text that does not parse leaves the previous value
    _set_committed_n(_n_spin->value(), true);
}

void TimeDomainPlotWindow::_on_n_editing_finished() {
    // Only Enter commits: leaving the box after typing or using the arrows puts N back.
    if (_n_spin->value() == _n_committed) return;
    const QSignalBlocker blocker(_n_spin);
    _n_spin->setValue(static_cast<int>(_n_committed));
}

void TimeDomainPlotWindow::_on_sliding_toggled(bool checked) {
    _btn_prev->setEnabled(!checked);
    _btn_next->setEnabled(!checked);
    if (checked) {
        // Set before the timer starts, so that the first slide already runs at the chosen speed.
        _update_timer_interval();
        _timer->start();
    } else {
        _timer->stop();
    }
}

void TimeDomainPlotWindow::_update_timer_interval() { _timer->setInterval(sliding_interval_ms(_speed->value())); }

void TimeDomainPlotWindow::_step_forward() {
    const long long next = std::min(_start + _hop_samples(), _max_start());
    // A manual step at the end also gets here; unchecking a button that is already off does
    // nothing.
    if (next == _start) {
        _sliding->setChecked(false);  // at the largest start: sliding switches itself off
        return;
    }
    _start = next;
    _apply_window();
}

void TimeDomainPlotWindow::_step_backward() {
    _start = std::max(0LL, _start - _hop_samples());
    _apply_window();
}

void TimeDomainPlotWindow::_slide_forward() { _step_forward(); }

void TimeDomainPlotWindow::_set_view_box_cursors(Qt::CursorShape shape) {
    for (TimeShiftViewBox* view_box : _view_boxes) view_box->set_cursor(shape);
}

void TimeDomainPlotWindow::_drag_time_window(ViewBoxDrag& event, TimeShiftViewBox& view_box) {
    event.accept();
    if (event.is_start) {
        // Later moves are added to this start and not to the current one, so rounding does not
        // build up during a drag.
        _drag_origin_start = _start;
        if (_sliding->isChecked()) _sliding->setChecked(false);
        _set_view_box_cursors(Qt::ClosedHandCursor);
        return;
    }
    if (event.is_finish) {
        _set_view_box_cursors(Qt::OpenHandCursor);
        return;
    }
    const long long shift = drag_sample_shift(event, view_box, _window_length());
    // With an origin of 1000, a shift of -300 gives 700 and a shift of -1200 stops at 0.
    const long long start = std::clamp(_drag_origin_start + shift, 0LL, _max_start());
    // Moves too small to reach another sample cost no redraw.
    if (start == _start) return;
    _start = start;
    _apply_window();
}

}  // namespace tavrel
