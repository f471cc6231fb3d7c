#pragma once
// Pieces both plot windows share: the named defaults, the trace colours and the window
// stylesheet. Plain C++ apart from the stylesheet text, so any window can
// include it without pulling in the other.

#include <array>
#include <string>
#include <string_view>

#include "config/app_config.h"

namespace tavrel {

inline constexpr long long DEFAULT_WINDOW_LENGTH = 1024;
inline constexpr int DEFAULT_ADVANCE_PERCENT = 1;
inline constexpr int DEFAULT_GAIN_PERCENT = 20;
inline constexpr int DEFAULT_SLIDE_HOPS_PER_SEC = 4;
inline constexpr int WINDOW_WIDTH_IN_PIXELS = 2200;
inline constexpr int WINDOW_HEIGHT_IN_PIXELS = 640;
inline constexpr int PLOT_RIGHT_MARGIN_PX = 20;
inline constexpr double DEFAULT_PEN_WIDTH = 1.0;
/// Smallest size of one plot pane: small enough that sixteen stacked panes and the toolbar fit
/// on a small screen. A plot's own minimum (its axis margins) would keep them from shrinking.
inline constexpr int PANE_MIN_SIZE_PX = 24;

/// Trace colours used when the configured list is empty: the configuration's defaults.
inline constexpr const auto& _TRACE_COLORS = DEFAULT_TRACE_COLORS;

/// The style sheet of the time-domain window: the chrome every plot window shares, the check
/// boxes and its icon buttons.
extern const std::string _PLOT_WINDOW_QSS;

/// Colour of trace k: the configured list, or _TRACE_COLORS when it is empty, repeating.
std::string trace_color(const AppConfig& config, std::size_t k);

}  // namespace tavrel
