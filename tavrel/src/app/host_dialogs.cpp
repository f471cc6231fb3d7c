// The plot windows ask their questions through the main window's seam, so that tests answer them.
#include "shell/user_dialogs.h"

#include <QWidget>

#include "app/main_window.h"

namespace tavrel {

UserDialogs* host_dialogs(QWidget* widget) {
    auto* host = widget ? qobject_cast<MainWindow*>(widget->parentWidget()) : nullptr;
    return host ? &host->user_interaction() : nullptr;
}

}  // namespace tavrel
