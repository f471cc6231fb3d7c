#pragma once
// Tool tips of the time–frequency window that change with its state. The ones it shares with
// the time-domain window (names, waveform, time axis) come from there.

#include <QString>

#include <string>

#include "plots/time_frequency/axes.h"

namespace tavrel {

inline const QString AUTOCORRELATION_TOOL_TIP =
    QStringLiteral("Autocorrelation (click for autocovariance: X[0] = 0 before IDFT)");
inline const QString AUTOCOVARIANCE_TOOL_TIP = QStringLiteral("Autocovariance (click for autocorrelation)");
inline const QString WAVEFORM_INITIAL_TOOL_TIP = QStringLiteral("Toggle continuous / discrete waveform");

inline QString autocovariance_tool_tip(bool autocovariance) {
    return autocovariance ? AUTOCOVARIANCE_TOOL_TIP : AUTOCORRELATION_TOOL_TIP;
}

/// name: what the analysis trace shows (dft_spectrum_name).
inline QString dft_display_tool_tip(bool discrete, const std::string& name) {
    const QString what = QString::fromStdString(name);
    return discrete ? QStringLiteral("Discrete %1 (click for continuous spectrum)").arg(what)
                    : QStringLiteral("Continuous %1 (click for discrete coefficients)").arg(what);
}

inline QString freq_axis_tool_tip(FreqAxisMode mode) {
    return QStringLiteral("DFT frequency axis: %1. Click for %2.")
        .arg(QString::fromStdString(freq_axis_name(mode)),
             QString::fromStdString(freq_axis_name(next_freq_axis(mode))).toLower());
}

inline QString window_menu_header(const QString& label) {
    return QStringLiteral("In use: %1").arg(label);
}

inline QString window_button_tool_tip(const QString& label) {
    return QStringLiteral("Signal windowing: %1. Click to choose another DFT window.").arg(label);
}

}  // namespace tavrel
