#pragma once
// Tool tips of the time-domain window's own controls that change with its state.

#include <QString>

namespace tavrel {

inline const QString ZOOM_TOOL_TIP = QStringLiteral("Zoom to a selected time window");
inline const QString ZOOM_ARMED_TOOL_TIP =
    QStringLiteral("Drag on the plot to select a time window; click again to cancel");
inline const QString ZOOM_RESTORE_TOOL_TIP = QStringLiteral("Restore the previous view");

inline QString layout_tool_tip(bool overlaid) {
    return overlaid ? QStringLiteral("Stack signals in separate panes")
                    : QStringLiteral("Overlay all signals in one plot");
}

}  // namespace tavrel
