/*
 * Brings the program up in a fixed order: application object, names, theme, resources and icon,
 * then the main window and the event loop.
 */
#include "app/run.h"

#include <QApplication>
#include <iostream>
#include <memory>

#include "app/main_window.h"
#include "plots/export/format_tumbler.h"
#include "shell/icons.h"
#include "shell/resource_folders.h"
#include "shell/theme.h"

#ifdef Q_OS_WIN
#include <shobjidl.h>
#endif

namespace tavrel {

void name_application() {
    QApplication::setApplicationName("Tavrel");
    QApplication::setOrganizationName("Tavrel");
}

int run(int argc, char** argv) {
    // Declared before the window so that it is destroyed after it; widgets must not outlive the
    // application object. It stays empty when an existing instance is reused.
    std::unique_ptr<QApplication> owned;
    if (QApplication::instance()) {
        std::cout << "Using existing QApplication instance" << std::endl;
    } else {
#ifdef Q_OS_WIN
        SetCurrentProcessExplicitAppUserModelID(L"Tavrel.Tavrel");
#endif
        owned = std::make_unique<QApplication>(argc, argv);
    }
    name_application();
    apply_theme(*qApp);
    warn_if_resources_missing();
    configure_qt_quick_for_widgets();
    QApplication::setWindowIcon(app_icon());

    MainWindow window;
    window.setWindowIcon(app_icon());
    window.show();
    return QApplication::exec();
}

}  // namespace tavrel
