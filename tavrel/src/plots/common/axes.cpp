#include "plots/common/axes.h"

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "plots/common/trace.h"
#include "plots/samples/channel_samples.h"
#include "plots/segment/y_range.h"

namespace tavrel {
namespace {

// Before a plot is first laid out its data area has no width; draw for a typical one.
constexpr int FALLBACK_AXIS_MARGIN_PX = 80;
constexpr int MIN_COLUMNS = 16;

/// The library's readable steps, rounded to whole numbers of at least one.
class IndexTicker : public QCPAxisTicker {
  protected:
    double getTickStep(const QCPRange& range) override {
        return std::max(1.0, std::floor(QCPAxisTicker::getTickStep(range)));
    }
    int getSubTickCount(double tickStep) override {
        // Steps of 1 and 2 would put sub-ticks between indices; from 5 on they land on them.
        return tickStep < 5.0 ? static_cast<int>(tickStep) - 1 : QCPAxisTicker::getSubTickCount(tickStep);
    }
};

}  // namespace

void set_padded_y_range(QCustomPlot* plot, double lo, double hi) {
    const double pad = (hi - lo) * Y_PADDING;
    plot->yAxis->setRange(lo - pad, hi + pad);
    plot->yAxis2->setRange(lo - pad, hi + pad);
}

void set_exact_x_range(QCustomPlot* plot, double lo, double hi) {
    if (!(hi > lo)) hi = lo + 1.0;
    plot->xAxis->setRange(lo, hi);
    plot->xAxis2->setRange(lo, hi);
}

void fit_y_to_traces(QCustomPlot* plot) {
    SampleRange range;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        auto* curve = qobject_cast<TraceCurve*>(plot->plottable(i));
        bool found = false;
        const QCPRange r = curve ? curve->getValueRange(found) : QCPRange();
        if (found) range.merge(SampleRange{r.lower, r.upper, true});
    }
    const YLimits limits = widened_range(range);
    set_padded_y_range(plot, limits.lo, limits.hi);
}

void align_column(const std::vector<QCustomPlot*>& column) {
    if (column.size() < 2) return;
    // The group belongs to the first plot; any plot deleted before it leaves the group itself.
    auto* group = new QCPMarginGroup(column.front());
    for (QCustomPlot* plot : column) plot->axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, group);
}

void set_index_ticks(QCPAxis* axis, bool index_axis) {
    const bool has_index_ticks = dynamic_cast<IndexTicker*>(axis->ticker().data()) != nullptr;
    if (index_axis == has_index_ticks) return;
    axis->setTicker(index_axis ? QSharedPointer<QCPAxisTicker>(new IndexTicker)
                               : QSharedPointer<QCPAxisTicker>::create());
}

std::size_t plot_pixel_columns(const QCustomPlot* plot) {
    int width = plot->axisRect()->width();
    if (width < 2) width = plot->width() - FALLBACK_AXIS_MARGIN_PX;
    return static_cast<std::size_t>(std::max(MIN_COLUMNS, width));
}

}  // namespace tavrel
