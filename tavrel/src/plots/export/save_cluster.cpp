/*
 * Builds the toolbar piece that pairs the save button with a FormatTumbler; a click only calls
 * on_save, and the caller reads the format from the returned tumbler.
 */
#include "plots/export/save_cluster.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "plots/export/format_tumbler.h"
#include "shell/icons.h"

namespace tavrel {

SaveCluster make_save_cluster(QWidget* parent, std::function<void()> on_save) {
    SaveCluster cluster;
    cluster.widget = new QWidget(parent);
    cluster.widget->setObjectName("plotSaveCluster");
    // The cluster's white, rounded background comes from the plot-window style sheet.
    cluster.widget->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(cluster.widget);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    auto* button = new QToolButton(cluster.widget);
    button->setObjectName("plotSaveButton");
    button->setIcon(save_plot_icon());
    button->setIconSize(QSize(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE));
    button->setToolTip("Save the plot as SVG, PNG, or JPG");
    button->setCursor(Qt::PointingHandCursor);
    // With cluster.widget as context, the connection ends when either the button or the cluster
    // goes. on_save must hold a function, since calling an empty std::function throws.
    QObject::connect(button, &QToolButton::clicked, cluster.widget, [on_save = std::move(on_save)] { on_save(); });
    row->addWidget(button);

    cluster.tumbler = new FormatTumbler(cluster.widget);
    row->addWidget(cluster.tumbler);
    return cluster;
}

}  // namespace tavrel
