#pragma once
// A new plot widget set up for the frame rate of a plot window, where a step of the segment
// replots every plot of the window at once.

class QCustomPlot;

namespace tavrel {

/// A plot whose replots paint in the window's next repaint, together with every other plot of
/// the window, rather than each painting and flushing the window on its own; nothing is drawn
/// on its overlay layer, so the overlay shares the one layer buffer instead of having its own
/// to clear and composite at every frame. On an opaque background the replot only lays the plot
/// out and the paint event draws its layers straight into the window, with no buffer between.
QCustomPlot* new_plot_widget();

}  // namespace tavrel
