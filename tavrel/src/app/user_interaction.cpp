#include "app/user_interaction.h"

#include <QDialog>
#include <QFileDialog>

namespace tavrel {

QStringList UserInteraction::open_file_names(QWidget* parent, const QString& title, const QString& folder,
                                             const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}

QString UserInteraction::open_file_name(QWidget* parent, const QString& title, const QString& start,
                                        const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString UserInteraction::save_file_name(QWidget* parent, const QString& title, const QString& start,
                                        const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

int UserInteraction::run_dialog(QDialog& dialog) { return dialog.exec(); }

void UserInteraction::message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace tavrel
