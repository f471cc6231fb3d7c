/*
 * Turns a slice of a channel into points for a line or a stem plot. Short slices are read sample
 * by sample, with infinite values turned into gaps. Long ones are cut by for_each_column into one
 * run per pixel column, whose extremes come from a single run_extremes call and become two points
 * each. The slice should lie within the channel, because read shortens one that runs past the end
 * while sample_indices does not.
 */
#include "plots/samples/columns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tavrel {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Infinite samples cannot be placed on an axis; they are drawn as gaps.
double drawable(double v) {
    return std::isfinite(v) ? v : NaN;
}

std::vector<double> sample_indices(std::size_t begin, std::size_t count) {
    std::vector<double> x(count);
    for (std::size_t i = 0; i < count; ++i) x[i] = static_cast<double>(begin + i);
    return x;
}

// Where column c of the slice begins. With columns of two summary blocks or more, inner
// boundaries move to the nearest block boundary (at most a quarter of a column, under a pixel),
// so that a column's extremes come from the summaries alone.
std::size_t column_start(std::size_t begin, std::size_t count, std::size_t columns, std::size_t c) {
    // The outer edges are returned unsnapped, so the columns together cover the slice exactly.
    if (c == 0) return begin;
    if (c >= columns) return begin + count;
    const std::size_t exact = begin + count * c / columns;
    constexpr std::size_t block = ChannelSamples::SUMMARY_BLOCK;
    // Below 256 samples a column the exact edge stands. Example with begin = 100, count = 3000 and
    // 10 columns of 300: the edge for c = 1 is exactly 400 and snaps to (400 + 64) / 128 * 128 =
    // 384.
    if (count / columns < 2 * block) return exact;
    const std::size_t snapped = (exact + block / 2) / block * block;
    return std::clamp(snapped, begin, begin + count);
}

// Calls f(first sample, extremes) for each of `columns` nearly equal runs of the slice.
template <class F>
void for_each_column(const ChannelSamples& samples, std::size_t begin, std::size_t count, std::size_t columns, F&& f) {
    std::vector<std::size_t> edges(columns + 1, begin);
    // Each edge is held at or above the one before, since run_extremes expects non-decreasing
    // edges. Columns left without samples are skipped below.
    for (std::size_t c = 1; c <= columns; ++c)
        edges[c] = std::max(edges[c - 1], column_start(begin, count, columns, c));
    const std::vector<SampleRange> ranges = samples.run_extremes(edges);
    for (std::size_t c = 0; c < columns; ++c)
        if (edges[c + 1] > edges[c]) f(edges[c], ranges[c]);
}

}  // namespace

bool needs_column_reduction(std::size_t count, std::size_t columns) {
    // Reduction yields two points per column, so it pays only above that: at 800 columns, 1600
    // samples are drawn as they are and 1601 are reduced. Zero columns never reduce, which also
    // keeps column_start from dividing by zero.
    return columns > 0 && count > 2 * columns;
}

TracePoints line_points(const ChannelSamples& samples, std::size_t begin, std::size_t count, std::size_t columns) {
    TracePoints points;
    if (!needs_column_reduction(count, columns)) {
        points.x = sample_indices(begin, count);
        points.y = samples.read(begin, count);
        std::transform(points.y.begin(), points.y.end(), points.y.begin(), drawable);
        return points;
    }
    points.reduced = true;
    points.x.reserve(2 * columns);
    points.y.reserve(2 * columns);
    for_each_column(samples, begin, count, columns, [&](std::size_t first, const SampleRange& range) {
        const double x = static_cast<double>(first);
        // Both points share the x of the column's first sample, so the line runs vertically from
        // minimum to maximum. A column without finite values still adds its pair, as NaN, to break
        // the line there.
        points.x.insert(points.x.end(), {x, x});
        points.y.insert(points.y.end(), {range.found ? range.lo : NaN, range.found ? range.hi : NaN});
    });
    return points;
}

TracePoints stem_points(const ChannelSamples& samples, std::size_t begin, std::size_t count, std::size_t columns) {
    TracePoints points;
    if (!needs_column_reduction(count, columns)) {
        std::vector<double> y = samples.read(begin, count);
        std::transform(y.begin(), y.end(), y.begin(), drawable);
        auto [xs, ys] = _stem_segments(sample_indices(begin, count), y);
        points.x = std::move(xs);
        points.y = std::move(ys);
        return points;
    }
    points.reduced = true;
    points.x.reserve(2 * columns);
    points.y.reserve(2 * columns);
    for_each_column(samples, begin, count, columns, [&](std::size_t first, const SampleRange& range) {
        if (!range.found) return;
        const double x = static_cast<double>(first);
        points.x.insert(points.x.end(), {x, x});
        // A stem starts at zero, so the span is stretched to include it: extremes 2 and 5 give 0
        // to 5, -5 and -2 give -5 to 0, and -3 and 4 stay as they are.
        points.y.insert(points.y.end(), {std::min(0.0, range.lo), std::max(0.0, range.hi)});
    });
    return points;
}

std::pair<std::vector<double>, std::vector<double>> _stem_segments(const std::vector<double>& x,
                                                                   const std::vector<double>& y) {
    if (x.size() != y.size()) throw std::invalid_argument("_stem_segments: x and y differ in length");
    std::vector<double> xs(2 * x.size());
    // The zero fill supplies each stem's foot, and the loop writes only the tips: x = {3, 4} with
    // y = {0.5, -1} gives xs = {3, 3, 4, 4} and ys = {0, 0.5, 0, -1}.
    std::vector<double> ys(2 * x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        xs[2 * i] = xs[2 * i + 1] = x[i];
        ys[2 * i + 1] = y[i];
    }
    return {std::move(xs), std::move(ys)};
}

}  // namespace tavrel
