/*
 * Dresses a QCustomPlot in the look of one window. A PlotStyle carries the look: plot_style reads
 * only the antialias flag from the configuration, and the two colours keep their built-in
 * defaults. style_plot sets backgrounds, antialiasing, axes and legend colours, then hands over to
 * place_legend, so the legend is moved as part of it. Grid, markers and status bar are dressed by
 * separate calls, the status bar straight from the configuration.
 */
#include "plots/common/style.h"

#include <algorithm>
#include <cmath>

#include <QStatusBar>

#include <qcustomplot.h>

#include "config/app_config.h"

namespace tavrel {
namespace {

constexpr int LEGEND_OFFSET_PX = 8;
const QColor MARKER_EDGE(0xf4, 0xf8, 0xfb);
const QColor DEFAULT_TEXT_COLOR(0xe7, 0xee, 0xf5);  // the theme's "text" role by default
constexpr double MARKER_EDGE_WIDTH = 0.8;

void style_axis(QCPAxis* axis, const PlotStyle& style, bool labelled) {
    const QPen pen(style.foreground, 1);
    axis->setVisible(true);
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setLabelColor(style.foreground);
    axis->setTickLabelColor(style.foreground);
    axis->setTickLabels(labelled);
    if (!labelled) {
        // A framing axis is its base line alone: no ticks to lay out, reckon or draw per frame.
        axis->setTicks(false);
        axis->setSubTicks(false);
        axis->setTickLength(0, 0);
        axis->setSubTickLength(0, 0);
    }
}

}  // namespace

PlotStyle plot_style(const AppConfig& config) {
    PlotStyle style;
    style.antialias = config.antialias;
    return style;
}

void style_plot(QCustomPlot* plot, const PlotStyle& style) {
    plot->setBackground(style.background);
    plot->axisRect()->setBackground(style.background);
    if (style.antialias) {
        // Forces smoothing on these three kinds whatever their own settings say; axes, grid and
        // the rest keep theirs.
        plot->setAntialiasedElements(QCP::aePlottables | QCP::aeScatters | QCP::aeItems);
    } else {
        plot->setNotAntialiasedElements(QCP::aeAll);
    }
    style_axis(plot->xAxis, style, true);
    style_axis(plot->yAxis, style, true);
    style_axis(plot->xAxis2, style, false);
    style_axis(plot->yAxis2, style, false);

    QCPLegend* legend = plot->legend;
    // An alpha of 200 out of 255 lets about a fifth of what lies beneath show through.
    legend->setBrush(QColor(0x22, 0x30, 0x44, 200));
    legend->setBorderPen(QPen(QColor(0x4d, 0x6a, 0x84)));
    legend->setTextColor(style.foreground);
    place_legend(plot);
}

void set_plot_grid(QCustomPlot* plot, const PlotStyle& style, bool visible, double alpha) {
    QColor color = style.foreground;
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    for (QCPAxis* axis : {plot->xAxis, plot->yAxis}) {
        axis->grid()->setPen(QPen(color, 1, Qt::SolidLine));
        // QCustomPlot draws the grid line at zero with a pen of its own, so it gets the same one
        // to look like its neighbours.
        axis->grid()->setZeroLinePen(QPen(color, 1, Qt::SolidLine));
        axis->grid()->setVisible(visible);
    }
}

QCPScatterStyle marker_style(const QColor& fill, double size) {
    const QPen edge(MARKER_EDGE, MARKER_EDGE_WIDTH);
    // The edge straddles the circle's outline, so the image needs room beyond the diameter: size 8
    // gives ceil(9.6) = 10 pixels and an inset of 1, of which the edge takes 0.4.
    const int side = static_cast<int>(std::ceil(size + 2 * MARKER_EDGE_WIDTH));
    QPixmap disc(side, side);
    disc.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the style.
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(edge);
        painter.setBrush(fill);
        const double inset = (side - size) / 2.0;
        painter.drawEllipse(QRectF(inset, inset, size, size));
    }
    QCPScatterStyle style(disc);
    // A pixmap scatter is drawn at the image's own size, so these settings describe the disc but
    // do not redraw it.
    style.setSize(size);
    style.setPen(edge);
    style.setBrush(fill);
    return style;
}

QStatusBar* new_status_bar(QWidget* window, const AppConfig& config) {
    auto* bar = new QStatusBar(window);
    const std::string* configured = config.system_colors.find("text");
    // A role that is not configured and a colour Qt cannot parse both end as an invalid QColor,
    // which selects the default below.
    const QColor text = configured ? QColor(QString::fromStdString(*configured)) : QColor();
    // A sheet of the bar's own, since the application sheet's status-bar colour, dimmer than the
    // text role, would win over a palette.
    bar->setStyleSheet(QString("QStatusBar { color: %1; }").arg((text.isValid() ? text : DEFAULT_TEXT_COLOR).name()));
    return bar;
}

void place_legend(QCustomPlot* plot) {
    // The legend sits in a grid whose margins are the offset, so it stays put at any size.
    QCPLayoutInset* inset = plot->axisRect()->insetLayout();
    // Expects the legend directly in the inset layout, where QCustomPlot first puts it; take
    // releases it without deleting it, so the grid can adopt it.
    inset->take(plot->legend);
    inset->simplify();
    auto* corner = new QCPLayoutGrid;
    corner->setMargins(QMargins(LEGEND_OFFSET_PX, LEGEND_OFFSET_PX, 0, 0));
    corner->addElement(0, 0, plot->legend);
    inset->addElement(corner, Qt::AlignTop | Qt::AlignLeft);
}

}  // namespace tavrel
