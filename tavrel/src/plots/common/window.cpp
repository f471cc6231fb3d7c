/*
 * Brings the given window to the front, or, when none is given, the first top-level widget that is
 * also a ConfigHost.
 */
#include "plots/common/window.h"

#include <QApplication>
#include <QWidget>

#include "config/host_config.h"

namespace tavrel {

void raise_main_window(QWidget* parent) {
    QWidget* main = parent;
    if (!main) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (dynamic_cast<ConfigHost*>(widget)) {
                main = widget;
                break;
            }
        }
    }
    if (!main) return;
    main->show();
    main->raise();
    main->activateWindow();
}

}  // namespace tavrel
