#include "app/plot_window_factory.h"

namespace tavrel {

QWidget* create_plot_window(const QString&, const std::vector<PlotChannel>&, QWidget*) { return nullptr; }

}  // namespace tavrel
