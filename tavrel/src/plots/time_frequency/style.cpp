/*
 * Joins the shared plot-window rules with this window's own into one style sheet. The shared
 * chrome comes first and the local menu and splitter rules last, so a local rule wins over an
 * earlier one of equal specificity.
 */
#include "plots/time_frequency/style.h"

#include <string>

#include "plots/common/style_sheet.h"

namespace tavrel {
namespace {

constexpr const char* MENU_AND_SPLITTER_RULES = R"(
QMenu { background: #223044; color: #e7eef5; border: 1px solid #4d6a84; padding: 4px; }
QMenu::item { padding: 4px 18px; }
QMenu::item:selected { background: #1aa3c4; color: #062328; }
QMenu::item:checked { font-weight: 700; }
QMenu::item:disabled { color: #9eb4c7; font-weight: 600; background: transparent; }
QMenu::separator { height: 1px; background: #4d6a84; margin: 4px 8px; }
QSplitter::handle { background: #1aa3c4; }
)";

}  // namespace

QString time_frequency_style_sheet() {
    const std::string sheet =
        std::string(plot_sheet::CHROME) +
        plot_sheet::icon_buttons(
            {"plotExitButton", "plotModeButton", "plotNameButton", "plotTimeAxisButton", "plotDftButton",
             "plotFreqAxisButton", "plotAcovButton", "plotSaveButton"},
            {"plotModeButton", "plotNameButton", "plotTimeAxisButton", "plotDftButton", "plotAcovButton"}) +
        std::string(plot_sheet::SAVE_CLUSTER) + MENU_AND_SPLITTER_RULES;
    return QString::fromStdString(sheet);
}

}  // namespace tavrel
