/*
 * Writes the style rules for a window's icon buttons, one rule per look, each over a comma-joined
 * list of object-name selectors.
 */
#include "plots/common/style_sheet.h"

namespace tavrel::plot_sheet {
namespace {

// "QToolButton#a<state>, QToolButton#b<state>" for every name.
std::string selectors(std::initializer_list<std::string_view> names, std::string_view state) {
    std::string list;
    for (const std::string_view name : names) {
        if (!list.empty()) list += ", ";
        list += "QToolButton#";
        list += name;
        list += state;
    }
    return list;
}

}  // namespace

std::string icon_buttons(std::initializer_list<std::string_view> buttons,
                         std::initializer_list<std::string_view> checkable) {
    // Object-name selectors outrank the plain QToolButton rules of CHROME. The checked rule
    // follows the hover rule because the later of two equally specific rules wins, so a checked
    // button keeps its look under the pointer.
    return "\n" + selectors(buttons, "") +
           " {\n    background: transparent;\n    border: 1px solid transparent;\n    padding: 2px;\n"
           "    min-width: 52px;\n    min-height: 52px;\n}\n" +
           selectors(buttons, ":hover") + " {\n    background: #2c4158;\n    border: 1px solid #4d6a84;\n}\n" +
           selectors(checkable, ":checked") + " {\n    background: #1aa3c4;\n    border: 1px solid #48c7e0;\n}\n";
}

}  // namespace tavrel::plot_sheet
