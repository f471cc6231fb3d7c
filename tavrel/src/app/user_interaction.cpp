/*
 * Passes each request unchanged to Qt and blocks until the user answers.
 */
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

// The dialog stays the caller's and outlives the call, so its widgets can still be read, as
// RawSignalParamsDialog::values() does.
int UserInteraction::run_dialog(QDialog& dialog) {
    return dialog.exec();
}

}  // namespace tavrel
