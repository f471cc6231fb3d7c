/*
 * Puts up Qt's file chooser and message boxes, each call blocking until the user has answered. The
 * methods are virtual, so a derived class can answer without showing anything.
 */
#include "shell/user_dialogs.h"

#include <QFileDialog>

namespace tavrel {

QString UserDialogs::save_file_name(QWidget* parent, const QString& title, const QString& start,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

QMessageBox::StandardButton UserDialogs::question(QWidget* parent, const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton default_button) {
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setDefaultButton(default_button);
    // exec() returns the standard button as an int, so the cast only restores its enum type.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void UserDialogs::message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace tavrel
