#pragma once
// The look every plot of a plot window shares: the defaults a window fixes at construction,
// and the small steps that dress a new plot (closed frame, grid, legend corner).

#include <QColor>

class QCustomPlot;
class QCPLegend;
class QCPScatterStyle;
class QStatusBar;
class QWidget;

namespace tavrel {

struct AppConfig;

/// The plotting defaults of one window, taken from the configuration when it is built.
struct PlotStyle {
    bool antialias = true;
    QColor background{0x1a, 0x23, 0x30};
    QColor foreground{0xe7, 0xee, 0xf5};
};

PlotStyle plot_style(const AppConfig& config);

/// Background, axis colours, antialiasing and a closed frame: all four axes, the top and right
/// ones without tick labels or ticks.
void style_plot(QCustomPlot* plot, const PlotStyle& style);
/// Shows or hides the x and y grid together; alpha is the grid's opacity, 0 to 1.
void set_plot_grid(QCustomPlot* plot, const PlotStyle& style, bool visible, double alpha);
/// A marker disc of the given diameter, filled and edged, drawn once into an image so that
/// hundreds of markers cost one image copy each.
QCPScatterStyle marker_style(const QColor& fill, double size);
/// The window's status bar, its text in the configured theme text colour (the "text" role, or its
/// default) so that the status line reads on the dark chrome, under the application style
/// sheet's dimmer status-bar rule as well.
QStatusBar* new_status_bar(QWidget* window, const AppConfig& config);
/// Puts the legend 8 px right of and below the data area's top-left corner.
void place_legend(QCustomPlot* plot);

}  // namespace tavrel
