// The redraw of the current window and its status line.
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "plots/plot_common_columns.h"
#include "plots/plot_common_style.h"
#include "plots/plot_common_trace.h"
#include "plots/time_domain_limits.h"
#include "plots/time_domain_plot_window.h"
#include "plots/time_domain_status_line.h"

namespace tavrel {
namespace {

// Fraction of the span added at both ends, so that extreme values stay off the frame: 0 to 10 is
// shown as -0.2 to 10.2.
constexpr double Y_PADDING = 0.02;
// Before a plot is first laid out its data area has no width; draw for a typical one.
constexpr int FALLBACK_AXIS_MARGIN_PX = 80;

// More samples get smaller markers. The size also enters the test in _draw_channel that decides
// whether markers are drawn at all.
int marker_size_for(std::size_t count) {
    if (count <= 256) return 7;
    if (count <= 1024) return 5;
    return 3;
}

// Stem pairs hold (x, 0) then (x, y); the markers sit on the second point of each pair.
void set_markers(QCPGraph* marker, const std::vector<double>& x, const std::vector<double>& y) {
    QVector<double> keys;
    QVector<double> values;
    keys.reserve(static_cast<qsizetype>(x.size() / 2));
    values.reserve(keys.capacity());
    // Starts at 1 and steps by 2 to skip the baseline points. A NaN sample gets no marker.
    for (std::size_t i = 1; i < x.size(); i += 2) {
        if (std::isnan(y[i])) continue;
        keys.append(x[i]);
        values.append(y[i]);
    }
    // The last argument promises keys in ascending order, which lets QCustomPlot skip sorting. The
    // x values must therefore keep rising.
    marker->setData(keys, values, true);
}

void hide_markers(QCPGraph* marker) {
    marker->data()->clear();
    marker->setVisible(false);
}

}  // namespace

long long TimeDomainPlotWindow::_window_length() const { return std::max(MIN_WINDOW_LENGTH, _n_committed); }

long long TimeDomainPlotWindow::_hop_samples() const { return hop_samples(_window_length(), _advance->value()); }

// The start may go as far as the last sample, so a window can reach beyond the data. Without
// samples the result is 0, which keeps the clamp in _apply_window valid.
long long TimeDomainPlotWindow::_max_start() const {
    return std::max(0LL, static_cast<long long>(_max_len) - 1);
}

// Gives the x span of the window in samples, or in seconds as the union over the channels, because
// one sample index falls at different times for different rates. Start 100 and n 101 span 1.0 to
// 2.0 at 100 Hz and 2.0 to 4.0 at 50 Hz, so the limits are 1.0 to 4.0.
TimeDomainPlotWindow::XLimits TimeDomainPlotWindow::_x_limits(long long n) const {
    const XLimits samples{static_cast<double>(_start), static_cast<double>(_start + n - 1)};
    if (!_show_time) return samples;
    bool found = false;
    XLimits limits{0.0, 0.0};
    double widest_fs = 0.0;
    for (std::size_t k = 0; k < _channels.size(); ++k) {
        const auto fs = _channel_fs(k);
        const long long len = static_cast<long long>(_ys[k].size());
        // Channels without a rate or already ended at the start have no say in the limits. If none
        // is left, the sample limits are returned.
        if (!fs || _start >= len) continue;
        const long long count = std::min(n, len - _start);
        const double left = static_cast<double>(_start) / *fs;
        const double right = static_cast<double>(_start + count - 1) / *fs;
        limits = found ? XLimits{std::min(limits.left, left), std::max(limits.right, right)} : XLimits{left, right};
        // Despite the min, this is the rate with the widest span: the lowest rate spreads n
        // samples over the longest time.
        widest_fs = found ? std::min(widest_fs, *fs) : *fs;
        found = true;
    }
    if (!found) return samples;
    // A single visible sample gives no span; show it at the left as the sample axis would.
    if (!(limits.right > limits.left)) limits.right = limits.left + static_cast<double>(n - 1) / widest_fs;
    return limits;
}

std::size_t TimeDomainPlotWindow::_pixel_columns(std::size_t plot_index) const {
    const QCustomPlot* plot = _plots[plot_index];
    int width = plot->axisRect()->width();
    if (width < 2) width = plot->width() - FALLBACK_AXIS_MARGIN_PX;
    // The lower bound of 16 also covers a plot narrower than the assumed margin, whose width would
    // come out negative.
    return static_cast<std::size_t>(std::max(16, width));
}

void TimeDomainPlotWindow::_draw_channel(std::size_t k, long long n, std::size_t columns) {
    TraceCurve* curve = _curves[k];
    QCPGraph* marker = _markers[k];
    const ChannelSamples& samples = _ys[k];
    // The channel ends before the window. Its old points must be cleared, or they would remain
    // from the previous window; returning here also keeps the subtraction below from wrapping
    // around.
    if (_start >= static_cast<long long>(samples.size())) {
        curve->clear_points();
        hide_markers(marker);
        return;
    }
    const auto begin = static_cast<std::size_t>(_start);
    const std::size_t count = std::min(static_cast<std::size_t>(n), samples.size() - begin);
    TracePoints points = _discrete ? stem_points(samples, begin, count, columns)
                                   : line_points(samples, begin, count, columns);
    if (const auto fs = _channel_fs(k); _show_time && fs)
        for (double& x : points.x) x /= *fs;
    const int size = marker_size_for(count);
    if (marker->scatterStyle().size() != size) marker->setScatterStyle(marker_style(curve->pen().color(), size));
    // Markers are drawn only while they can be told apart: a marker's width from centre to centre.
    const bool markers = _discrete && !points.reduced && count * static_cast<std::size_t>(size) <= columns;
    if (markers) {
        set_markers(marker, points.x, points.y);
        marker->setVisible(true);
    } else {
        hide_markers(marker);
    }
    // The vectors are moved away here, so set_markers has to read them before this call.
    curve->set_points(std::move(points.x), std::move(points.y),
                      _discrete ? TraceCurve::Connect::Pairs : TraceCurve::Connect::Sequence, points.reduced);
}

// Redraws everything that depends on the window, and the order matters. The start is clamped
// before limits and points are derived from it, and the curves are filled before the y range is
// set, because automatic ranging reads the values back from them. The status line comes last and
// reports the clamped start.
void TimeDomainPlotWindow::_apply_window() {
    const long long n = _window_length();
    _start = std::clamp(_start, 0LL, _max_start());
    const XLimits limits = _x_limits(n);
    // Widths are measured per plot before drawing, so channels sharing a plot are reduced to the
    // same number of columns.
    for (std::size_t i = 0; i < _plots.size(); ++i) _drawn_columns[i] = _pixel_columns(i);
    for (std::size_t k = 0; k < _channels.size(); ++k) _draw_channel(k, n, _drawn_columns[_plot_of_channel[k]]);
    for (QCustomPlot* plot : _plots) {
        plot->xAxis->setRange(limits.left, limits.right);
        plot->xAxis2->setRange(limits.left, limits.right);
    }
    if (_auto_y->isChecked())
        _apply_auto_y_range();
    else
        _apply_y_range();
    for (QCustomPlot* plot : _plots) plot->replot(QCustomPlot::rpQueuedReplot);
    _write_status_line();
}

// Ranges each plot on its own curves, so stacked plots can differ, unlike with manual limits. The
// cast skips plottables that are not a TraceCurve, such as the marker graphs. A plot without
// values shows -1 to 1 plus padding.
void TimeDomainPlotWindow::_apply_auto_y_range() {
    for (QCustomPlot* plot : _plots) {
        SampleRange range;
        for (int i = 0; i < plot->plottableCount(); ++i) {
            auto* curve = qobject_cast<TraceCurve*>(plot->plottable(i));
            bool found = false;
            const QCPRange r = curve ? curve->getValueRange(found) : QCPRange();
            if (found) range.merge(SampleRange{r.lower, r.upper, true});
        }
        double lo = range.found ? range.lo : -1.0;
        double hi = range.found ? range.hi : 1.0;
        // A flat signal would give an axis without height. A constant 20 is widened by 5 percent
        // to 19 to 21, and a constant 0 to -1 to 1, before the usual padding.
        if (lo == hi) {
            const double pad = lo == 0.0 ? 1.0 : std::abs(lo) * 0.05;
            lo -= pad;
            hi += pad;
        }
        const double pad = (hi - lo) * Y_PADDING;
        plot->yAxis->setRange(lo - pad, hi + pad);
        plot->yAxis2->setRange(lo - pad, hi + pad);
    }
}

// Applies one range to all plots with the same padding as automatic mode. The right axis is kept
// in step with the left one.
void TimeDomainPlotWindow::_set_y_range(double lo, double hi) {
    const double pad = (hi - lo) * Y_PADDING;
    for (QCustomPlot* plot : _plots) {
        plot->yAxis->setRange(lo - pad, hi + pad);
        plot->yAxis2->setRange(lo - pad, hi + pad);
    }
}

// Collects the state anew on each call, so it can also run without a redraw, provided the members
// are already up to date.
void TimeDomainPlotWindow::_write_status_line() {
    TimeDomainStatus status;
    status.start = _start;
    status.n = _window_length();
    status.max_len = _max_len;
    status.hop = _hop_samples();
    status.advance_percent = _advance->value();
    status.discrete = _discrete;
    status.overlay = _uses_overlay();
    status.show_time = _show_time;
    for (std::size_t k = 0; k < _channels.size(); ++k) status.rates.push_back(_channel_fs(k));
    status.zoomed = _zoom_restore.has_value();
    statusBar()->showMessage(QString::fromStdString(time_domain_status_line(status)));
}

}  // namespace tavrel
