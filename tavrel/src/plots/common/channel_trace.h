#pragma once
// One channel's trace on a plot: its line item and the scatter of markers drawn above it, set
// from trace points with the marker rules every plot window shares.

#include <QColor>
#include <QString>

#include <cstddef>

#include "plots/samples/columns.h"

class QCPGraph;
class QCustomPlot;

namespace tavrel {

class TraceCurve;

struct TraceLook {
    QColor color;
    double pen_width = 1.0;
    int marker_size = 6;
};

struct ChannelTrace {
    TraceCurve* curve = nullptr;
    QCPGraph* marker = nullptr;  // hidden until a discrete trace is drawn
};

/// Marker size for a trace of count points: 7 up to 256, 5 up to 1024, else 3.
int marker_size_for(std::size_t count);

/// Adds a named curve (the plot's legend entry) and its hidden markers on a layer above it.
ChannelTrace add_channel_trace(QCustomPlot* plot, const TraceLook& look, const QString& name);

/// Draws the points as a line, or as stem pairs with markers on their tips. Markers are shown
/// only while the count points stay a pixel apart in a plot columns wide.
void draw_channel_trace(const ChannelTrace& trace, TracePoints points, bool discrete, std::size_t count,
                        std::size_t columns);

void clear_channel_trace(const ChannelTrace& trace);

}  // namespace tavrel
