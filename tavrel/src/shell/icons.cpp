#include "shell/icons.h"

#include <QApplication>
#include <QStyle>

namespace tavrel {

namespace {
QIcon standard(QStyle::StandardPixmap pixmap) { return QApplication::style()->standardIcon(pixmap); }
}  // namespace

QIcon app_icon() { return standard(QStyle::SP_ComputerIcon); }
QIcon open_file_icon() { return standard(QStyle::SP_DialogOpenButton); }
QIcon summarize_icon() { return standard(QStyle::SP_FileDialogDetailedView); }
QIcon clear_icon() { return standard(QStyle::SP_DialogResetButton); }
QIcon exit_icon() { return standard(QStyle::SP_DialogCloseButton); }
QIcon help_icon() { return standard(QStyle::SP_DialogHelpButton); }
QIcon system_configuration_icon() { return standard(QStyle::SP_FileDialogInfoView); }
QIcon app_parameters_icon() { return standard(QStyle::SP_FileDialogListView); }
QIcon app_color_configuration_icon() { return standard(QStyle::SP_DesktopIcon); }

}  // namespace tavrel
