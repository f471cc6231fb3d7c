// The redraw of the current window and its status line.
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

#include <qcustomplot.h>

#include "plots/common/axes.h"
#include "plots/common/channel_trace.h"
#include "plots/samples/columns.h"
#include "plots/time_domain/plot_window.h"
#include "plots/time_domain/status_line.h"

namespace tavrel {

// Turns the current segment into drawn traces, axis ranges and a status line. _apply_window does
// both the drawing and the status; _redraw_traces alone leaves the message in place. A redraw
// works out the x limits, notes each plot's pixel columns, draws the channels reduced to those
// columns, and then sets the axes. Start and N count samples, and are divided by a channel's rate
// only when the time axis is on.
long long TimeDomainPlotWindow::_window_length() const {
    return _segment.n();
}

TimeDomainPlotWindow::XLimits TimeDomainPlotWindow::_x_limits(long long n) const {
    const XLimits samples{static_cast<double>(_segment.start()), static_cast<double>(_segment.start() + n - 1)};
    if (!_show_time) return samples;
    bool found = false;
    XLimits limits{0.0, 0.0};
    double slowest_fs = 0.0;
    // The time span covers what each channel really shows. With start 1000 and N 500, a channel of
    // 1200 samples at 100 Hz has 200 left and spans 10.0 to 11.99 s; a long one at 1000 Hz spans
    // 1.0 to 1.499 s; the axis runs from 1.0 to 11.99 s.
    for (std::size_t k = 0; k < _channels.size(); ++k) {
        const auto fs = _channel_fs(k);
        const long long len = static_cast<long long>(_ys[k].size());
        if (!fs || _segment.start() >= len) continue;
        const long long count = std::min(n, len - _segment.start());
        const double left = static_cast<double>(_segment.start()) / *fs;
        const double right = static_cast<double>(_segment.start() + count - 1) / *fs;
        limits = found ? XLimits{std::min(limits.left, left), std::max(limits.right, right)} : XLimits{left, right};
        slowest_fs = found ? std::min(slowest_fs, *fs) : *fs;
        found = true;
    }
    // No channel reaches this window, so the limits stay in sample numbers.
    if (!found) return samples;
    // A single visible sample gives no span; show it at the left as the sample axis would.
    if (!(limits.right > limits.left)) limits.right = limits.left + static_cast<double>(n - 1) / slowest_fs;
    return limits;
}

void TimeDomainPlotWindow::_draw_channel(std::size_t k, long long n, std::size_t columns) {
    const ChannelSamples& samples = _ys[k];
    // A channel that ended before the window is cleared, or its points from the last window would
    // stay on the plot. The test also keeps the unsigned subtraction below from wrapping.
    if (_segment.start() >= static_cast<long long>(samples.size())) {
        clear_channel_trace(_traces[k]);
        return;
    }
    const auto begin = static_cast<std::size_t>(_segment.start());
    const std::size_t count = std::min(static_cast<std::size_t>(n), samples.size() - begin);
    TracePoints points =
        _discrete ? stem_points(samples, begin, count, columns) : line_points(samples, begin, count, columns);
    // The points come with sample numbers as x: sample 500 at 100 Hz moves to 5 s.
    if (const auto fs = _channel_fs(k); _show_time && fs)
        for (double& x : points.x) x /= *fs;
    draw_channel_trace(_traces[k], std::move(points), _discrete, count, columns);
}

void TimeDomainPlotWindow::_apply_window() {
    _redraw_traces();
    _write_status_line();
}

void TimeDomainPlotWindow::_redraw_traces() {
    const long long n = _window_length();
    const XLimits limits = _x_limits(n);
    // Stored before drawing, because each channel is reduced to the columns of its own plot.
    for (std::size_t i = 0; i < _plots.size(); ++i) _drawn_columns[i] = plot_pixel_columns(_plots[i]);
    for (std::size_t k = 0; k < _channels.size(); ++k) _draw_channel(k, n, _drawn_columns[_plot_of_channel[k]]);
    for (QCustomPlot* plot : _plots) {
        set_exact_x_range(plot, limits.left, limits.right);
        set_index_ticks(plot->xAxis, !_show_time);
    }
    // Comes after the traces are drawn, since the automatic range is fitted to their new points.
    if (_y_range->automatic()) {
        for (QCustomPlot* plot : _plots) fit_y_to_traces(plot);
    } else {
        _apply_y_range();
    }
    _frame_replot.request();
}

// Also usable without a redraw, so it requests its own replot; in automatic mode it leaves the
// fitted range alone.
void TimeDomainPlotWindow::_apply_y_range() {
    if (_y_range->automatic()) return;
    for (QCustomPlot* plot : _plots) set_padded_y_range(plot, _y_range->manual().lo, _y_range->manual().hi);
    _frame_replot.request();
}

void TimeDomainPlotWindow::_write_status_line() {
    TimeDomainStatus status;
    status.start = _segment.start();
    status.n = _window_length();
    status.max_len = _max_len;
    status.hop = _motion->hop();
    status.advance_percent = _motion->advance_percent();
    status.discrete = _discrete;
    status.overlay = _uses_overlay();
    status.show_time = _show_time;
    // One entry per channel in channel order, left empty where there is no usable rate.
    for (std::size_t k = 0; k < _channels.size(); ++k) status.rates.push_back(_channel_fs(k));
    status.zoomed = _zoom_restore.has_value();
    statusBar()->showMessage(QString::fromStdString(time_domain_status_line(status)));
}

}  // namespace tavrel
