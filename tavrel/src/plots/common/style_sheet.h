#pragma once
// The plot windows' style sheets are put together from these named pieces, each window taking
// the ones it needs and naming its own icon buttons.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tavrel::plot_sheet {

/// The window, the toolbar, its labels, boxes and buttons, and the Gain buttons.
inline constexpr std::string_view CHROME = R"(
QMainWindow { background: #1a2330; }
QToolBar {
    background: #223044;
    border: none;
    border-bottom: 2px solid #1aa3c4;
    spacing: 3px;
    padding: 6px 8px;
}
QToolBar QLabel { color: #e7eef5; font-size: 10pt; padding-left: 4px; }
QToolBar QSpinBox, QToolBar QDoubleSpinBox {
    min-height: 26px;
    min-width: 72px;
    font-size: 10pt;
    padding: 2px 6px;
}
QToolButton {
    background: #31485f;
    color: #f2f6fa;
    border: 1px solid #4d6a84;
    border-radius: 4px;
    padding: 4px 6px;
    font-size: 10pt;
    font-weight: 600;
}
QToolButton:hover { background: #3d5a75; border-color: #7eb6c9; }
QToolButton:checked { background: #1aa3c4; color: #062328; border-color: #48c7e0; }
QToolButton:disabled { color: #7a8a99; background: #2a3b4d; border-color: #3d5166; }
QToolButton#plotGainPlusButton, QToolButton#plotGainMinusButton {
    min-width: 24px;
    max-width: 28px;
    min-height: 13px;
    max-height: 15px;
    padding: 0px 2px;
    font-size: 9pt;
    font-weight: 700;
}
)";

inline constexpr std::string_view CHECK_BOXES = R"(
QCheckBox { color: #e7eef5; font-size: 10pt; spacing: 6px; }
QCheckBox::indicator {
    width: 18px;
    height: 18px;
    border: 2px solid #7eb6c9;
    border-radius: 3px;
    background: #15202c;
}
QCheckBox::indicator:checked { background: #1aa3c4; border-color: #48c7e0; }
)";

inline constexpr std::string_view SAVE_CLUSTER = R"(
QWidget#plotSaveCluster { background: #ffffff; border: 1px solid #c5d0da; border-radius: 8px; }
)";

/// The flat look of the icon buttons named (object names), with the checked look for the
/// checkable ones among them.
std::string icon_buttons(std::initializer_list<std::string_view> buttons,
                         std::initializer_list<std::string_view> checkable);

}  // namespace tavrel::plot_sheet
