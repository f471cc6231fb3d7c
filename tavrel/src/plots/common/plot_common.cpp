/*
 * Builds the time-domain window's style sheet once during static initialisation, and picks trace
 * colours by wrapping the index round a list.
 */
#include "plots/common/plot_common.h"

#include "config/app_config.h"
#include "plots/common/style_sheet.h"

namespace tavrel {

const std::string _PLOT_WINDOW_QSS =
    std::string(plot_sheet::CHROME) + std::string(plot_sheet::CHECK_BOXES) +
    plot_sheet::icon_buttons(
        {"plotExitButton", "plotModeButton", "plotNameButton", "plotLayoutButton", "plotTimeAxisButton",
         "plotZoomButton", "plotSaveButton"},
        {"plotModeButton", "plotNameButton", "plotLayoutButton", "plotTimeAxisButton", "plotZoomButton"}) +
    std::string(plot_sheet::SAVE_CLUSTER);

std::string trace_color(const AppConfig& config, std::size_t k) {
    // The emptiness test keeps the modulo from dividing by zero; with three configured colours, k
    // = 4 gives index 1.
    if (config.trace_colors.empty()) return std::string(_TRACE_COLORS[k % _TRACE_COLORS.size()]);
    return config.trace_colors[k % config.trace_colors.size()];
}

}  // namespace tavrel
