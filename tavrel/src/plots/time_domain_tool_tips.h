/*
 * Supplies the tips as constants for the zoom states and as functions of a flag for the toggles.
 * The window's slots set them again after a change of state.
 */
#pragma once
// Tool tips of the time-domain window that change with its state.

#include <QString>

namespace tavrel {

inline const QString ZOOM_TOOL_TIP = QStringLiteral("Zoom to a selected time window");
inline const QString ZOOM_ARMED_TOOL_TIP =
    QStringLiteral("Drag on the plot to select a time window; click again to cancel");
inline const QString ZOOM_RESTORE_TOOL_TIP = QStringLiteral("Restore the previous view");

// The tip names what a click will do, not the present state: while overlaid, it offers stacking.
inline QString layout_tool_tip(bool overlaid) {
    return overlaid ? QStringLiteral("Stack signals in separate panes") : QStringLiteral("Overlay all signals in one plot");
}

inline QString waveform_tool_tip(bool discrete) {
    return discrete ? QStringLiteral("Discrete samples (click for continuous line)")
                    : QStringLiteral("Continuous line (click for discrete samples)");
}

// A missing rate takes precedence over the shown state, because the switch to seconds is then
// unavailable and the tip has to say why.
inline QString time_axis_tool_tip(bool every_channel_has_fs, bool time_shown) {
    if (!every_channel_has_fs)
        return QStringLiteral(
            "Elapsed time is unavailable because sampling frequency was not found for every selected signal");
    return time_shown ? QStringLiteral("Show sample index") : QStringLiteral("Show elapsed time in seconds");
}

inline QString signal_name_tool_tip(bool shown) {
    return shown ? QStringLiteral("Hide signal name") : QStringLiteral("Show signal name");
}

}  // namespace tavrel
