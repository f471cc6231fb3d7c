#pragma once
// Which plot window each plot mode opens.

#include <QString>
#include <vector>

#include "signals/plot_channels.h"

class QWidget;

namespace tavrel {

/// A new plot window of the mode on the channels, with parent as its parent; nullptr for a mode
/// whose window this build does not have.
QWidget* create_plot_window(const QString& mode, const std::vector<PlotChannel>& channels, QWidget* parent);

}  // namespace tavrel
