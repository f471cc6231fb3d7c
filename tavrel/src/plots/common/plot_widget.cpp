#include "plots/common/plot_widget.h"

#include <qcustomplot.h>

#include "plots/common/plot_common.h"

namespace tavrel {

QCustomPlot* new_plot_widget() {
    auto* plot = new QCustomPlot;
    plot->setMinimumSize(PANE_MIN_SIZE_PX, PANE_MIN_SIZE_PX);
    plot->setPlottingHint(QCP::phImmediateRefresh, false);
    // The plot fills its whole area with its background: what lies behind it need not be painted.
    plot->setAttribute(Qt::WA_OpaquePaintEvent);
    plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    return plot;
}

}  // namespace tavrel
