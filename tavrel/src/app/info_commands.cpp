// The help, about, identity, author and acknowledgments commands of the main window.
#include <QAction>

#include "app/main_window.h"
#include "shell/about_windows.h"
#include "shell/html_document_dialog.h"
#include "shell/identity_window.h"

namespace tavrel {

namespace {

/// Builds the window on first use; every use shows, raises and activates the same one.
template <class Dialog>
void present(QPointer<Dialog>& window, MainWindow* parent) {
    if (!window) window = new Dialog(parent);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void MainWindow::_connect_info_commands() {
    connect(act_help, &QAction::triggered, this, &MainWindow::show_help);
    connect(act_help_icon, &QAction::triggered, this, &MainWindow::show_help);
    connect(act_about, &QAction::triggered, this, &MainWindow::show_about);
    connect(act_author, &QAction::triggered, this, &MainWindow::show_author);
    connect(act_acknowledgments, &QAction::triggered, this, &MainWindow::show_acknowledgments);
}

void MainWindow::show_help() {
    present(_help_dialog, this);
}
void MainWindow::show_about() {
    present(_about_dialog, this);
}
void MainWindow::show_app_identity() {
    present(_identity_dialog, this);
}
void MainWindow::show_author() {
    present(_author_dialog, this);
}
void MainWindow::show_acknowledgments() {
    present(_acknowledgments_dialog, this);
}

}  // namespace tavrel
