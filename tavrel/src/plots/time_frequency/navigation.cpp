// Moving the segment of the time–frequency window: window length N with its engine, stepping,
// sliding and dragging.
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "dsp/segment_analysis.h"
#include "plots/common/plot_common.h"
#include "plots/segment/limits.h"
#include "plots/time_frequency/magnitude_window.h"

namespace tavrel {

// Replaces the FFT table with one sized for both the view and _n, so it must run after _n changes
// and before _apply_window(), which analyses through *_engine.
void TimeFrequencyMagnitudeWindow::_rebuild_engine() {
    const auto length = dsp::analysis_engine_length(analysis_mode(_view, _use_autocovariance),
                                                    static_cast<std::size_t>(_n));
    _engine = std::make_unique<dsp::FftLookupTable>(static_cast<std::int64_t>(length));
}

void TimeFrequencyMagnitudeWindow::_set_window_length(long long n) {
    // A request past either limit becomes that limit, so asking for more at the limit returns
    // below without a redraw.
    const long long bounded = std::clamp(n, static_cast<long long>(dsp::MIN_FFT_LENGTH),
                                         static_cast<long long>(dsp::MAX_FFT_LENGTH));
    if (bounded == _n) return;
    _n = bounded;
    _rebuild_engine();
    _refresh_n_controls();
    // Pulls the start back to the largest one allowed before the redraw reads it.
    _start = std::min(_start, _max_start());
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_refresh_n_controls() {
    _n_label->setText(QString::number(_n));
    _btn_halve->setEnabled(_n > static_cast<long long>(dsp::MIN_FFT_LENGTH));
    _btn_double->setEnabled(_n < static_cast<long long>(dsp::MAX_FFT_LENGTH));
}

void TimeFrequencyMagnitudeWindow::_on_sliding_toggled(bool checked) {
    _btn_prev->setEnabled(!checked);
    _btn_next->setEnabled(!checked);
    if (checked) {
        // The interval is set from the current speed before the timer starts, so the first tick
        // already runs at that speed.
        _update_timer_interval();
        _timer->start();
    } else {
        _timer->stop();
    }
}

void TimeFrequencyMagnitudeWindow::_update_timer_interval() {
    _timer->setInterval(sliding_interval_ms(_speed->value()));
}

void TimeFrequencyMagnitudeWindow::_step_forward() {
    // The last hop is cut short. With start 95, hop 10 and largest start 100, this step gives 100
    // and the next one finds nothing left to move.
    const long long next = std::min(_start + _hop_samples(), _max_start());
    if (next == _start) {
        _sliding->setChecked(false);  // at the largest start: sliding switches itself off
        return;
    }
    _start = next;
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_step_backward() {
    // Stops at sample 0: start 3 with hop 10 gives 0, not -7.
    _start = std::max(0LL, _start - _hop_samples());
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_set_view_box_cursors(Qt::CursorShape shape) {
    for (const ChannelPlots& row : _rows) row.view_box->set_cursor(shape);
}

void TimeFrequencyMagnitudeWindow::_drag_time_window(ViewBoxDrag& event, TimeShiftViewBox& view_box) {
    event.accept();
    if (event.is_start) {
        // Later moves add their shift to this origin and not to the current start, so successive
        // moves do not pile up.
        _drag_origin_start = _start;
        if (_sliding->isChecked()) _sliding->setChecked(false);
        _set_view_box_cursors(Qt::ClosedHandCursor);
        return;
    }
    if (event.is_finish) {
        _set_view_box_cursors(Qt::OpenHandCursor);
        return;
    }
    const long long shift = drag_sample_shift(event, view_box, _n);
    const long long start = std::clamp(_drag_origin_start + shift, 0LL, _max_start());
    // A move that yields the same start skips the analysis and redraw.
    if (start == _start) return;
    _start = start;
    _apply_window();
}

}  // namespace tavrel
