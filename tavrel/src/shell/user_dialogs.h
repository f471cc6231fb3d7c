#pragma once
// The modal questions any window may ask: a save-file chooser and message boxes. The real ones
// are shown here; the main window's UserInteraction extends this seam, and tests answer it.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tavrel {

class UserDialogs {
  public:
    virtual ~UserDialogs() = default;

    /// A save dialog; empty when nothing was chosen.
    virtual QString save_file_name(QWidget* parent, const QString& title, const QString& start, const QString& filter);
    /// A question box with the buttons; the one pressed, Cancel-like when closed otherwise.
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton default_button);
    /// A message box with one OK button.
    virtual void message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);
};

/// The dialogs of widget's main window (its parent); nullptr when it has none.
UserDialogs* host_dialogs(QWidget* widget);

}  // namespace tavrel
