/*
 * Shows one channel with two plot items: a TraceCurve for the line or stems and a QCPGraph that
 * draws only markers. add_channel_trace creates both, and the plot owns them; draw_channel_trace
 * and clear_channel_trace then change their contents through the returned pointers, so these must
 * not be used after the plot is gone.
 */
#include "plots/common/channel_trace.h"

#include <cmath>

#include <qcustomplot.h>

#include "plots/common/legend_item.h"
#include "plots/common/style.h"
#include "plots/common/trace.h"

namespace tavrel {
namespace {

const QString MARKER_LAYER = QStringLiteral("markers");

// Created on first use directly above "main", then shared by all traces of the plot.
QCPLayer* marker_layer(QCustomPlot* plot) {
    if (!plot->layer(MARKER_LAYER)) plot->addLayer(MARKER_LAYER, plot->layer("main"), QCustomPlot::limAbove);
    return plot->layer(MARKER_LAYER);
}

// Stem pairs hold (x, 0) then (x, y); the markers sit on the second point of each pair.
void set_marker_points(QCPGraph* marker, const std::vector<double>& x, const std::vector<double>& y) {
    QVector<double> keys;
    QVector<double> values;
    keys.reserve(static_cast<qsizetype>(x.size() / 2));
    values.reserve(keys.capacity());
    for (std::size_t i = 1; i < x.size(); i += 2) {
        // A gap in the data gets no marker.
        if (std::isnan(y[i])) continue;
        keys.append(x[i]);
        values.append(y[i]);
    }
    // The last argument promises keys already in ascending order, so x must arrive sorted.
    marker->setData(keys, values, true);
}

void hide_markers(QCPGraph* marker) {
    marker->data()->clear();
    marker->setVisible(false);
}

}  // namespace

int marker_size_for(std::size_t count) {
    if (count <= 256) return 7;
    if (count <= 1024) return 5;
    return 3;
}

ChannelTrace add_channel_trace(QCustomPlot* plot, const TraceLook& look, const QString& name) {
    ChannelTrace trace;
    trace.curve = new TraceCurve(plot->xAxis, plot->yAxis);
    QPen pen(look.color);
    pen.setWidthF(look.pen_width);
    trace.curve->setPen(pen);
    trace.curve->setName(name);
    use_cached_legend_item(trace.curve);

    trace.marker = plot->addGraph(plot->xAxis, plot->yAxis);
    // addGraph enters the graph in the legend by default, which would list the channel twice.
    trace.marker->removeFromLegend();
    trace.marker->setLayer(marker_layer(plot));
    trace.marker->setLineStyle(QCPGraph::lsNone);
    trace.marker->setAdaptiveSampling(false);
    trace.marker->setScatterStyle(marker_style(look.color, look.marker_size));
    trace.marker->setVisible(false);
    return trace;
}

void draw_channel_trace(const ChannelTrace& trace, TracePoints points, bool discrete, std::size_t count,
                        std::size_t columns) {
    const int size = marker_size_for(count);
    if (trace.marker->scatterStyle().size() != size)
        trace.marker->setScatterStyle(marker_style(trace.marker->scatterStyle().brush().color(), size));
    // Takes the untouched points only: 300 points in 800 columns get markers, 1000 do not.
    if (discrete && !points.reduced && count <= columns) {
        set_marker_points(trace.marker, points.x, points.y);
        trace.marker->setVisible(true);
    } else {
        hide_markers(trace.marker);
    }
    const bool columns_drawn = points.reduced;
    // The vectors are moved away here, so the markers must be filled before.
    trace.curve->set_points(std::move(points.x), std::move(points.y),
                            discrete ? TraceCurve::Connect::Pairs : TraceCurve::Connect::Sequence, columns_drawn);
}

void clear_channel_trace(const ChannelTrace& trace) {
    trace.curve->clear_points();
    hide_markers(trace.marker);
}

}  // namespace tavrel
