/*
 * Sets the ranges of a plot's axes and tells how many pixel columns its data area has. Primary and
 * secondary axes get equal ranges; none of these functions replots.
 */
#include "plots/plot_common_axes.h"

#include <algorithm>

#include <qcustomplot.h>

#include "plots/plot_common_samples.h"
#include "plots/plot_common_trace.h"
#include "plots/plot_common_y_range.h"

namespace tavrel {
namespace {

// Before a plot is first laid out its data area has no width; draw for a typical one.
constexpr int FALLBACK_AXIS_MARGIN_PX = 80;
constexpr int MIN_COLUMNS = 16;

}  // namespace

void set_padded_y_range(QCustomPlot* plot, double lo, double hi) {
    const double pad = (hi - lo) * Y_PADDING;
    plot->yAxis->setRange(lo - pad, hi + pad);
    plot->yAxis2->setRange(lo - pad, hi + pad);
}

void set_exact_x_range(QCustomPlot* plot, double lo, double hi) {
    // Written as a negation so that a NaN hi is caught too. A single point at 5 gets the range 5
    // to 6.
    if (!(hi > lo)) hi = lo + 1.0;
    plot->xAxis->setRange(lo, hi);
    plot->xAxis2->setRange(lo, hi);
}

void fit_y_to_traces(QCustomPlot* plot) {
    SampleRange range;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        auto* curve = qobject_cast<TraceCurve*>(plot->plottable(i));
        // Stays false for plottables other than TraceCurve, so they do not affect the fit.
        bool found = false;
        const QCPRange r = curve ? curve->getValueRange(found) : QCPRange();
        if (found) range.merge(SampleRange{r.lower, r.upper, true});
    }
    const YLimits limits = widened_range(range);
    set_padded_y_range(plot, limits.lo, limits.hi);
}

std::size_t plot_pixel_columns(const QCustomPlot* plot) {
    int width = plot->axisRect()->width();
    // A plot 640 pixels wide without layout counts as 560 columns; one 90 wide gives 10, raised to
    // MIN_COLUMNS.
    if (width < 2) width = plot->width() - FALLBACK_AXIS_MARGIN_PX;
    return static_cast<std::size_t>(std::max(MIN_COLUMNS, width));
}

}  // namespace tavrel
