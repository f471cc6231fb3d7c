#pragma once
// Icons of the actions and windows. Until the packaged icon files ship, they are the style's
// standard icons, so that every toolbar button is visible.

#include <QIcon>

namespace tavrel {

inline constexpr int ICON_SIZE = 96;
inline constexpr int TOOLBAR_ICON_SIZE = 48;

QIcon app_icon();
QIcon open_file_icon();
QIcon summarize_icon();
QIcon clear_icon();
QIcon exit_icon();
QIcon help_icon();
QIcon system_configuration_icon();
QIcon app_parameters_icon();
QIcon app_color_configuration_icon();

}  // namespace tavrel
