#pragma once
// The save cluster of a plot toolbar: the camera button and, to its right, the format tumbler.

#include <functional>

class QWidget;

namespace tavrel {

class FormatTumbler;

struct SaveCluster {
    QWidget* widget = nullptr;         ///< added to the toolbar by the caller
    FormatTumbler* tumbler = nullptr;  ///< read for the format when saving
};

/// on_save runs, without arguments, when the save button is clicked.
SaveCluster make_save_cluster(QWidget* parent, std::function<void()> on_save);

}  // namespace tavrel
