#pragma once
// The seam between commands and the modal parts of the desktop: file choosers, modal dialogs and
// message boxes. The application uses the real ones; tests answer them.

#include <QString>
#include <QStringList>

#include "shell/user_dialogs.h"

class QDialog;
class QWidget;

namespace tavrel {

class UserInteraction : public UserDialogs {
  public:
    /// A multi-file open dialog; empty when nothing was chosen.
    virtual QStringList open_file_names(QWidget* parent, const QString& title, const QString& folder,
                                        const QString& filter);
    /// A single-file open dialog; empty when nothing was chosen.
    virtual QString open_file_name(QWidget* parent, const QString& title, const QString& start, const QString& filter);
    /// Runs a dialog modally and returns its result code (QDialog::Accepted or Rejected).
    virtual int run_dialog(QDialog& dialog);
};

}  // namespace tavrel
