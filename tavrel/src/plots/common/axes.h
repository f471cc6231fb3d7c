#pragma once
// Range steps on a plot that every plot window takes the same way.

#include <cstddef>
#include <vector>

class QCPAxis;
class QCustomPlot;

namespace tavrel {

/// Fraction of the span added above and below a vertical range.
inline constexpr double Y_PADDING = 0.02;

/// Sets y (and the framing right axis) to lo … hi with Y_PADDING on both sides.
void set_padded_y_range(QCustomPlot* plot, double lo, double hi);
/// Sets x (and the framing top axis) to lo … hi exactly. A span of zero is widened by one unit
/// so the point stays on screen instead of the axis refusing the range.
void set_exact_x_range(QCustomPlot* plot, double lo, double hi);
/// Fits y to the finite values of the plot's traces, padded; −1 … 1 when it holds none.
void fit_y_to_traces(QCustomPlot* plot);
/// Lines up the data areas of plots stacked in one column: they share their left and right
/// margins, the widest axis labels deciding.
void align_column(const std::vector<QCustomPlot*>& column);
/// Integer tick steps on an axis of sample or bin indices (no ticks between two indices); the
/// library's own steps on any other axis.
void set_index_ticks(QCPAxis* axis, bool index_axis);

/// Width of the data area in pixels, for reducing traces to pixel columns. Before the plot is
/// first laid out, an estimate from the widget's width.
std::size_t plot_pixel_columns(const QCustomPlot* plot);

}  // namespace tavrel
