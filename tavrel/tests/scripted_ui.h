/*
 * Plays the user for code that asks through UserInteraction, without showing a window. A test
 * fills in the answers first, runs the code, then reads what was recorded. Answers are not used
 * up: each stays in force until the test changes it, and the records pile up over the object's
 * life.
 */
#pragma once
// A UserInteraction that answers from a script and records what the user would have seen.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/user_interaction.h"

namespace tavrel::testing {

struct ShownMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class ScriptedUi : public UserInteraction {
  public:
    QStringList next_files;  // the answer of the next open dialog
    // Accepts by default; a test can swap in a function that fills in the dialog before returning
    // its result code.
    std::function<int(QDialog&)> on_dialog = [](QDialog&) { return int(QDialog::Accepted); };
    std::vector<ShownMessage> messages;
    std::vector<QString> dialog_titles;
    int open_dialogs = 0;
    QString last_folder;
    QString last_filter;

    QStringList open_file_names(QWidget*, const QString&, const QString& folder, const QString& filter) override {
        // Counts multi-file dialogs only; the single-file ones are recorded by title instead.
        ++open_dialogs;
        last_folder = folder;
        last_filter = filter;
        return next_files;
    }
    QString next_file;  // the answer of the next single-file open or save dialog
    std::vector<QString> file_dialog_titles;
    QString open_file_name(QWidget*, const QString& title, const QString& start, const QString& filter) override {
        file_dialog_titles.push_back(title);
        last_folder = start;
        last_filter = filter;
        return next_file;
    }
    QString save_file_name(QWidget* parent, const QString& title, const QString& start,
                           const QString& filter) override {
        // Save and open dialogs share one answer and one list of titles.
        return open_file_name(parent, title, start, filter);
    }
    int run_dialog(QDialog& dialog) override {
        dialog_titles.push_back(dialog.windowTitle());
        return on_dialog(dialog);
    }
    QMessageBox::StandardButton question_answer = QMessageBox::Save;  // the button the next question gets
    std::vector<ShownMessage> questions;
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) override {
        // The offered buttons are not recorded, so the scripted answer may be one the question
        // never had.
        questions.push_back({QMessageBox::Question, title, text});
        return question_answer;
    }
    void message(QWidget*, QMessageBox::Icon icon, const QString& title, const QString& text) override {
        messages.push_back({icon, title, text});
    }
};

}  // namespace tavrel::testing
