/*
 * A dialog that shows the given text read-only in a monospaced font, with a Close button that ends
 * it as accepted.
 */
#include "app/parameter_summary_dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

ParameterSummaryDialog::ParameterSummaryDialog(QWidget* parent, const QString& title, const QString& text)
    : QDialog(parent) {
    setWindowTitle(title);
    resize(640, 420);

    view_ = new QPlainTextEdit(this);
    view_->setReadOnly(true);
    view_->setFont(QFont("Consolas", 11));
    view_->setPlainText(text);

    auto* close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    // The stretch takes up the spare width and keeps Close at the right edge.
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);
}

}  // namespace tavrel
