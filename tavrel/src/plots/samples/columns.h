#pragma once
// Reduction of a long visible slice to the extremes of each pixel column, so a redraw hands the
// plot a few points per column however many samples the window holds. A line through the
// extremes, or one stem per column spanning them, draws the same picture as every sample.

#include <cstddef>
#include <utility>
#include <vector>

#include "plots/samples/channel_samples.h"

namespace tavrel {

/// Trace points ready for the plot: x values in sample indices until the caller maps them.
struct TracePoints {
    std::vector<double> x;
    std::vector<double> y;
    bool reduced = false;  // the points are column extremes, not the samples themselves
};

/// Whether a slice of count samples needs reducing for a plot columns pixels wide.
bool needs_column_reduction(std::size_t count, std::size_t columns);

/// Points of a continuous line through samples [begin, begin + count): the samples themselves,
/// or per pixel column its minimum and maximum (gaps where a column holds no finite value).
TracePoints line_points(const ChannelSamples& samples, std::size_t begin, std::size_t count, std::size_t columns);

/// Stem segments (pairs of points) for samples [begin, begin + count): one stem per sample, or
/// per pixel column one stem covering all of that column's stems.
TracePoints stem_points(const ChannelSamples& samples, std::size_t begin, std::size_t count, std::size_t columns);

/// Stems as disjoint pairs: for every sample a segment from (x, 0) to (x, y).
std::pair<std::vector<double>, std::vector<double>> _stem_segments(const std::vector<double>& x,
                                                                   const std::vector<double>& y);

}  // namespace tavrel
