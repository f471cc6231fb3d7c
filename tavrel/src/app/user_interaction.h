#pragma once
// The seam between commands and the modal parts of the desktop: file choosers, modal dialogs and
// message boxes. The application uses the real ones; tests answer them.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace tavrel {

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    /// A multi-file open dialog; empty when nothing was chosen.
    virtual QStringList open_file_names(QWidget* parent, const QString& title, const QString& folder,
                                        const QString& filter);
    /// A single-file open dialog; empty when nothing was chosen.
    virtual QString open_file_name(QWidget* parent, const QString& title, const QString& start, const QString& filter);
    /// A save dialog; empty when nothing was chosen.
    virtual QString save_file_name(QWidget* parent, const QString& title, const QString& start, const QString& filter);
    /// Runs a dialog modally and returns its result code (QDialog::Accepted or Rejected).
    virtual int run_dialog(QDialog& dialog);
    /// A message box with one OK button.
    virtual void message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);
};

}  // namespace tavrel
