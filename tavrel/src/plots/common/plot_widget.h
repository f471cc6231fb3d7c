#pragma once
// A new plot widget set up for the frame rate of a plot window, where a step of the segment
// replots every plot of the window at once.

#include <functional>
#include <vector>

class QCustomPlot;
class QObject;
class QTimer;

namespace tavrel {

/// A plot whose replots paint in the window's next repaint, together with every other plot of
/// the window, rather than each painting and flushing the window on its own; nothing is drawn
/// on its overlay layer, so the overlay shares the one layer buffer instead of having its own
/// to clear and composite at every frame. On an opaque background the replot only lays the plot
/// out and the paint event draws its layers straight into the window, with no buffer between.
QCustomPlot* new_plot_widget();

/// Replots the plots as one frame: each is laid out in turn, and at the window's next repaint
/// the first of those of new_plot_widget() to paint paints them all at once on the task runner,
/// each straight into its own part of the window's image. Where painting off the GUI thread is
/// not safe, or a plot alone would gain nothing, each paints itself as after a plain replot.
void replot_together(const std::vector<QCustomPlot*>& plots);

/// A window's replot of all its plots together at the next turn of the event loop, once however
/// often it is asked for before then, as the library's queued replot of a single plot.
class FrameReplot {
  public:
    /// plots: the window's plots at the time of the replot. The owner keeps the timer.
    FrameReplot(QObject* owner, std::function<std::vector<QCustomPlot*>()> plots);
    void request();

  private:
    QTimer* _timer;
};

}  // namespace tavrel
