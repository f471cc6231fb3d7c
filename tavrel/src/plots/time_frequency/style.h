#pragma once
// The style sheet of the time–frequency window.

#include <QString>

namespace tavrel {

/// The plot-window chrome with this window's icon buttons, the save cluster, its window-kind
/// menu and its splitter handles; it has no check boxes.
QString time_frequency_style_sheet();

}  // namespace tavrel
