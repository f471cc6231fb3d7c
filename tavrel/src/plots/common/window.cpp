#include "plots/common/window.h"

#include <QApplication>

#include "app/main_window.h"

namespace tavrel {

void raise_main_window(QWidget* parent) {
    QWidget* main = parent;
    if (!main) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<MainWindow*>(widget)) {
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
