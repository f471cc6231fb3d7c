#pragma once
// Shows a file's header summary as plain text.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace tavrel {

class ParameterSummaryDialog : public QDialog {
    Q_OBJECT
  public:
    ParameterSummaryDialog(QWidget* parent, const QString& title, const QString& text);

    QPlainTextEdit* text_view() const { return view_; }

  private:
    QPlainTextEdit* view_;
};

}  // namespace tavrel
