#pragma once
// The style sheet of the time–frequency window.

#include <QString>

namespace tavrel {

/// The plot-window chrome without the check-box rules and with this window's icon buttons,
/// its window-kind menu and its splitter handles.
QString time_frequency_style_sheet();

}  // namespace tavrel
