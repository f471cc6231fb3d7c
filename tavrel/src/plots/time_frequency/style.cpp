#include "plots/time_frequency/style.h"

#include "plots/common/plot_common.h"

namespace tavrel {
namespace {

// The shared sheet names the time-domain icon buttons; this window states its own.
constexpr const char* ICON_BUTTON_RULES = R"(
QToolButton#plotExitButton, QToolButton#plotModeButton, QToolButton#plotNameButton,
QToolButton#plotTimeAxisButton, QToolButton#plotDftButton, QToolButton#plotFreqAxisButton,
QToolButton#plotAcovButton, QToolButton#plotSaveButton {
    background: transparent;
    border: 1px solid transparent;
    padding: 2px;
    min-width: 52px;
    min-height: 52px;
}
QToolButton#plotExitButton:hover, QToolButton#plotModeButton:hover, QToolButton#plotNameButton:hover,
QToolButton#plotTimeAxisButton:hover, QToolButton#plotDftButton:hover, QToolButton#plotFreqAxisButton:hover,
QToolButton#plotAcovButton:hover, QToolButton#plotSaveButton:hover {
    background: #2c4158;
    border: 1px solid #4d6a84;
}
QToolButton#plotModeButton:checked, QToolButton#plotNameButton:checked,
QToolButton#plotTimeAxisButton:checked, QToolButton#plotDftButton:checked,
QToolButton#plotAcovButton:checked {
    background: #1aa3c4;
    border: 1px solid #48c7e0;
}
)";

constexpr const char* MENU_AND_SPLITTER_RULES = R"(
QMenu { background: #223044; color: #e7eef5; border: 1px solid #4d6a84; padding: 4px; }
QMenu::item { padding: 4px 18px; }
QMenu::item:selected { background: #1aa3c4; color: #062328; }
QMenu::item:checked { font-weight: 700; }
QMenu::item:disabled { color: #9eb4c7; font-weight: 600; background: transparent; }
QMenu::separator { height: 1px; background: #4d6a84; margin: 4px 8px; }
QSplitter::handle { background: #1aa3c4; }
)";

// The shared rules before the check boxes (window, toolbar, labels, boxes, buttons) and the
// save cluster's rule after the icon buttons.
QString shared_chrome() {
    const QString shared = QString::fromUtf8(_PLOT_WINDOW_QSS);
    const qsizetype check_boxes = shared.indexOf("QCheckBox");
    const qsizetype save_cluster = shared.indexOf("QWidget#plotSaveCluster");
    if (check_boxes < 0 || save_cluster < check_boxes) return shared;
    return shared.left(check_boxes) + shared.mid(save_cluster);
}

}  // namespace

QString time_frequency_style_sheet() {
    return shared_chrome() + ICON_BUTTON_RULES + MENU_AND_SPLITTER_RULES;
}

}  // namespace tavrel
