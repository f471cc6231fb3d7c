/*
 * Turns the present state of a toggle into its tool tip, so the text must be asked for again after
 * each change.
 */
#pragma once
// Tool tips that change with the state, shared by both plot windows.

#include <QString>

namespace tavrel {

inline QString waveform_tool_tip(bool discrete) {
    return discrete ? QStringLiteral("Discrete samples (click for continuous line)")
                    : QStringLiteral("Continuous line (click for discrete samples)");
}

inline QString time_axis_tool_tip(bool every_channel_has_fs, bool time_shown) {
    // Tested first, so time_shown has no effect while a signal lacks its sampling frequency.
    if (!every_channel_has_fs)
        return QStringLiteral(
            "Elapsed time is unavailable because sampling frequency was not found for every selected signal");
    return time_shown ? QStringLiteral("Show sample index") : QStringLiteral("Show elapsed time in seconds");
}

inline QString signal_name_tool_tip(bool shown) {
    // The argument is the current state; the text offers the opposite.
    return shown ? QStringLiteral("Hide signal name") : QStringLiteral("Show signal name");
}

}  // namespace tavrel
