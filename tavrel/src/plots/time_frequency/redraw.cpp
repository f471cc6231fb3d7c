// The redraw of the time–frequency window: segments, tapers, analyses, axes and ranges, and the
// axis and naming rules for its current state.
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <map>

#include <qcustomplot.h>

#include "plots/common/axes.h"
#include "plots/samples/columns.h"
#include "plots/time_frequency/analysis.h"
#include "plots/time_frequency/magnitude_window.h"
#include "plots/time_frequency/status_line.h"

namespace tavrel {
namespace {

// Reduced points carry the index of their first value as x; the axis gives its position.
TracePoints analysis_points(std::vector<double> values, const std::vector<double>& axis, bool discrete,
                            std::size_t columns) {
    // Taken before values is moved from below. The shorter length wins, so each index below count
    // has an entry in axis.
    const std::size_t count = std::min(values.size(), axis.size());
    const ChannelSamples samples(kaldex::Array::from_doubles(std::move(values)));
    TracePoints points = discrete ? stem_points(samples, 0, count, columns) : line_points(samples, 0, count, columns);
    // Replaces each index by its position: with axis {0, 0.5, 1} an x of 2 becomes 1. The cast
    // relies on x still being a whole index below count.
    for (double& x : points.x) x = axis[static_cast<std::size_t>(x)];
    return points;
}

}  // namespace

void TimeFrequencyMagnitudeWindow::_set_phase_range(QCustomPlot* plot) {
    plot->yAxis->setRange(-PHASE_LIMIT_DEGREES, PHASE_LIMIT_DEGREES);
    plot->yAxis2->setRange(-PHASE_LIMIT_DEGREES, PHASE_LIMIT_DEGREES);
}

// Absent when the axis shows samples, even if the channel has a rate, so a caller that divides by
// the rate leaves x in samples.
std::optional<double> TimeFrequencyMagnitudeWindow::_time_rate(std::size_t i) const {
    return _show_time ? _rates[i] : std::nullopt;
}

// Gives one x range shared by all time plots. In samples it runs from the start to start + n - 1:
// start 100 and n 50 give 100 to 149. In seconds it is the union of the channels' spans: rates
// 1000 and 500 give 0.1 to 0.149 and 0.2 to 0.298, hence 0.1 to 0.298.
TimeFrequencyMagnitudeWindow::XLimits TimeFrequencyMagnitudeWindow::_x_limits(long long n) const {
    const XLimits samples{static_cast<double>(_segment.start()), static_cast<double>(_segment.start() + n - 1)};
    if (!_show_time) return samples;
    std::optional<XLimits> limits;
    // Serves the zero-span case below, where the lowest rate gives the widest window.
    double slowest_fs = 0.0;
    for (std::size_t i = 0; i < _channels.size(); ++i) {
        const long long len = static_cast<long long>(_ys[i].size());
        // Skips channels without a rate and those that have ended, which also keeps count at 1 or
        // more.
        if (!_rates[i] || _segment.start() >= len) continue;
        // A channel that ends inside the window contributes just the part it has.
        const long long count = std::min(n, len - _segment.start());
        const double left = static_cast<double>(_segment.start()) / *_rates[i];
        const double right = static_cast<double>(_segment.start() + count - 1) / *_rates[i];
        slowest_fs = limits ? std::min(slowest_fs, *_rates[i]) : *_rates[i];
        limits = limits ? XLimits{std::min(limits->left, left), std::max(limits->right, right)} : XLimits{left, right};
    }
    // No channel could be placed in seconds, so the range falls back to sample numbers.
    if (!limits) return samples;
    // A single sample left gives no span; keep the window's width, as the sample axis does.
    if (!(limits->right > limits->left)) limits->right = limits->left + static_cast<double>(n - 1) / slowest_fs;
    return *limits;
}

// Redraws the whole window from the current state; changes of start, length or window kind end
// here. It prepares one job per channel, analyses and reduces them, draws the traces, then sets
// ranges and replots once. *_engine must already match the view and the window length.
void TimeFrequencyMagnitudeWindow::_apply_window() {
    const XLimits limits = _x_limits(_segment.n());
    const std::vector<QCustomPlot*> plots = _all_plots();
    for (std::size_t j = 0; j < plots.size(); ++j) _drawn_columns[j] = plot_pixel_columns(plots[j]);
    // Owns the tapers that the jobs point to, so it has to live until the analysis is done.
    std::map<std::size_t, std::vector<double>> tapers;
    std::vector<SegmentAnalysis> jobs = _segment_jobs(tapers);
    std::vector<ChannelPoints> points(_rows.size());
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        // Plot widths are read before the analysis, so that _reckon_channel() works from plain
        // numbers and does not query widgets while channels run side by side.
        points[i].time_columns = plot_pixel_columns(_rows[i].time);
        points[i].analysis_columns = plot_pixel_columns(_rows[i].analysis);
        if (_rows[i].phase) points[i].phase_columns = plot_pixel_columns(_rows[i].phase);
    }
    // The callback for channel i writes to jobs[i] and points[i] alone, so channels need no lock
    // between them for these.
    analyse_segments(*_engine, analysis_mode(_view, _use_autocovariance), jobs,
                     [&](std::size_t i) { _reckon_channel(i, jobs[i], points[i]); });
    // Drawing waits until analyse_segments() has returned, because it moves the finished points
    // into the plots.
    for (std::size_t i = 0; i < _rows.size(); ++i) _draw_channel(i, jobs[i], points[i]);
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const ChannelPlots& row = _rows[i];
        set_exact_x_range(row.time, limits.left, limits.right);
        set_index_ticks(row.time->xAxis, !_show_time);
        set_index_ticks(row.analysis->xAxis, _analysis_axis_counts(i));
        if (row.phase) set_index_ticks(row.phase->xAxis, _analysis_axis_counts(i));
        // Comes after _draw_channel(), so the fit sees this frame's traces.
        if (_y_range->automatic()) fit_y_to_traces(row.time);
    }
    if (!_y_range->automatic()) _apply_manual_y_range();
    _replot_all();
    _write_status_line();
}

// Builds one job per channel, in channel order. A channel that has ended keeps its default job,
// and its unset taper tells _reckon_channel() and _draw_channel() that there is nothing to show.
std::vector<SegmentAnalysis> TimeFrequencyMagnitudeWindow::_segment_jobs(
    std::map<std::size_t, std::vector<double>>& tapers) {
    // The cache keeps one length; channels that end inside the segment need others, so each
    // length's taper is copied once for the frame.
    std::vector<SegmentAnalysis> jobs(_ys.size());
    for (std::size_t i = 0; i < _ys.size(); ++i) {
        if (_segment.start() >= static_cast<long long>(_ys[i].size())) continue;  // the channel has ended: no segment
        jobs[i].segment =
            _ys[i].read(static_cast<std::size_t>(_segment.start()), static_cast<std::size_t>(_segment.n()));
        const std::size_t length = jobs[i].segment.size();
        // Keyed by the length actually read: with n 1024 and one channel that has 300 samples
        // left, the frame holds two tapers, of 1024 and 300 values.
        auto taper = tapers.find(length);
        if (taper == tapers.end())
            taper = tapers.emplace(length, _window_cache.samples(static_cast<std::int64_t>(length))).first;
        // Stays valid while later lengths are added, since std::map does not move its elements on
        // insertion.
        jobs[i].taper = &taper->second;
    }
    return jobs;
}

// Reads the channel's samples and the job alone: it runs beside the other channels'.
void TimeFrequencyMagnitudeWindow::_reckon_channel(std::size_t i, SegmentAnalysis& job, ChannelPoints& points) const {
    if (!job.taper) return;
    const auto begin = static_cast<std::size_t>(_segment.start());
    const std::size_t count = job.segment.size();
    points.time = _discrete ? stem_points(_ys[i], begin, count, points.time_columns)
                            : line_points(_ys[i], begin, count, points.time_columns);
    // Turns sample numbers into seconds: sample 500 at rate 1000 lands at 0.5.
    if (const auto fs = _time_rate(i))
        for (double& x : points.time.x) x /= *fs;
    // Built from the full window length, not from the samples this channel had left, so a channel
    // that ends early keeps the same axis length.
    points.axis = _view == TimeFrequencyView::autocorrelation
                      ? _lag_values(static_cast<std::size_t>(_segment.n()), _rates[i])
                      : _freq_axis(i);
    // The size is saved first because the next statement moves the values away; _draw_channel()
    // still needs the unreduced count.
    points.analysis_count = job.result.values.size();
    points.analysis =
        analysis_points(std::move(job.result.values), points.axis, _discrete_freq, points.analysis_columns);
    if (!_rows[i].phase) return;
    points.phase_count = job.result.phase.size();
    points.phase = analysis_points(std::move(job.result.phase), points.axis, _discrete_freq, points.phase_columns);
}

void TimeFrequencyMagnitudeWindow::_draw_channel(std::size_t i, const SegmentAnalysis& job, ChannelPoints& points) {
    const ChannelPlots& row = _rows[i];
    if (!job.taper) {
        // Clears the previous frame's traces of an ended channel; a trace without a curve, such as
        // phase in a view without it, is skipped.
        for (const ChannelTrace& trace : {row.time_trace, row.analysis_trace, row.phase_trace})
            if (trace.curve) clear_channel_trace(trace);
        return;
    }
    draw_channel_trace(row.time_trace, std::move(points.time), _discrete, job.segment.size(), points.time_columns);
    draw_channel_trace(row.analysis_trace, std::move(points.analysis), _discrete_freq, points.analysis_count,
                       points.analysis_columns);
    // front() and back() need at least one axis value. The range covers the whole axis, not just
    // the points drawn.
    set_exact_x_range(row.analysis, points.axis.front(), points.axis.back());
    fit_y_to_traces(row.analysis);
    if (row.phase) {
        draw_channel_trace(row.phase_trace, std::move(points.phase), _discrete_freq, points.phase_count,
                           points.phase_columns);
        set_exact_x_range(row.phase, points.axis.front(), points.axis.back());
        _set_phase_range(row.phase);
    }
}

void TimeFrequencyMagnitudeWindow::_write_status_line() {
    TimeFrequencyStatus status;
    status.start = _segment.start();
    status.n = _segment.n();
    // The FFT length in use is reported apart from n, because the view also decides it.
    status.engine_length = _engine->n();
    status.max_len = _max_len;
    status.hop = _motion->hop();
    status.advance_percent = _motion->advance_percent();
    status.discrete = _discrete;
    status.discrete_freq = _discrete_freq;
    status.several_channels = _channels.size() > 1;
    status.show_time = _show_time;
    status.view = _view;
    status.autocovariance = _use_autocovariance;
    status.freq_axis = _freq_axis_mode;
    status.window_label = std::string(dsp::window_label(_window_cache.kind()));
    status.rates = _rates;
    statusBar()->showMessage(QString::fromStdString(time_frequency_status_line(status)));
}

// A new manual range changes only the scale of the time plots, so the traces are kept and no
// analysis runs.
void TimeFrequencyMagnitudeWindow::_on_manual_range_changed() {
    _apply_manual_y_range();
    _replot_all();
}

void TimeFrequencyMagnitudeWindow::_apply_manual_y_range() {
    for (const ChannelPlots& row : _rows) set_padded_y_range(row.time, _y_range->manual().lo, _y_range->manual().hi);
}

// Passes the rate whatever _show_time says; the frequency axis has its own mode, whereas
// _lag_values() drops the rate when the time axis shows samples.
std::vector<double> TimeFrequencyMagnitudeWindow::_freq_axis(std::size_t i) const {
    return freq_axis_values(_freq_axis_mode, static_cast<std::size_t>(_segment.n()), _rates[i]);
}

std::vector<double> TimeFrequencyMagnitudeWindow::_lag_values(std::size_t count, std::optional<double> rate) const {
    return lag_values(count, _show_time ? rate : std::nullopt);
}

std::string TimeFrequencyMagnitudeWindow::_freq_axis_label(std::size_t i) const {
    return freq_axis_label(_freq_axis_mode, _rates[i].has_value());
}

std::string TimeFrequencyMagnitudeWindow::_lag_axis_label() const {
    return lag_axis_label(_show_time);
}

std::string TimeFrequencyMagnitudeWindow::_secondary_axis_label(std::size_t i) const {
    return _view == TimeFrequencyView::autocorrelation ? _lag_axis_label() : _freq_axis_label(i);
}

// True when the axis holds plain counts and so takes index ticks. Lags count unless seconds are
// shown and the channel has a rate. Frequencies count in index mode, and in hz mode for a channel
// without a rate: two rows may therefore differ.
bool TimeFrequencyMagnitudeWindow::_analysis_axis_counts(std::size_t i) const {
    if (_view == TimeFrequencyView::autocorrelation) return !(_show_time && _rates[i]);
    return _freq_axis_mode == FreqAxisMode::index || (_freq_axis_mode == FreqAxisMode::hz && !_rates[i]);
}

std::string TimeFrequencyMagnitudeWindow::_x_axis_label() const {
    return time_axis_label(_show_time);
}

std::string TimeFrequencyMagnitudeWindow::_spectrum_left_label() const {
    return spectrum_left_label(_view, _use_autocovariance);
}

std::string TimeFrequencyMagnitudeWindow::_view_title() const {
    return view_title(_view, _use_autocovariance);
}

std::string TimeFrequencyMagnitudeWindow::_dft_spectrum_name() const {
    return dft_spectrum_name(_view, _use_autocovariance);
}

}  // namespace tavrel
