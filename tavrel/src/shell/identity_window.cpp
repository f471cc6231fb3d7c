/*
 * Shows the program's identity with the current date and time. The dialog takes the time from the
 * Clock it is given, so a caller can supply a fixed one, and _refresh turns it into the label's
 * text. That happens once in the constructor and again at each show event.
 */
#include "shell/identity_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

#include "shell/icons.h"
#include "shell/version.h"

namespace tavrel {

QString identity_text(const QDateTime& now) {
    return QStringList{
        QString::fromUtf8("Tavrel \u2013 Time-domain, frequency-domain, and stochastic signal analysis."),
        QString::fromUtf8("Version: %1 \u2013 2026").arg(VERSION_TEXT),
        "Author: The Tavrel developers",
        "The Tavrel signal analysis project",
        "Home: the Tavrel source repository",
        now.toString("'Date: 'dd/MM/yyyy'  Time: 'HH:mm:ss"),
    }
        .join('\n');
}

AppIdentityDialog::AppIdentityDialog(QWidget* parent, Clock clock) : QDialog(parent), _clock(std::move(clock)) {
    setWindowTitle("Tavrel");
    setWindowIcon(app_icon());
    setModal(true);
    setMinimumWidth(460);

    auto* picture = new QLabel(this);
    picture->setPixmap(app_icon().pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    picture->setFixedWidth(56);

    _text = new QLabel(this);
    _text->setObjectName("identityText");
    _text->setTextFormat(Qt::PlainText);
    _text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = _text->font();
    font.setPointSize(11);
    _text->setFont(font);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(picture);
    row->addWidget(_text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role and so emits rejected; the connection to accept makes
    // the dialog finish with the Accepted result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Must follow the creation of _text, which _refresh writes to. It also makes text() meaningful
    // before the dialog is first shown.
    _refresh();
}

QString AppIdentityDialog::text() const {
    return _text->text();
}

// A dialog that is kept and shown again would otherwise display the time of its construction.
void AppIdentityDialog::showEvent(QShowEvent* event) {
    _refresh();
    QDialog::showEvent(event);
}

void AppIdentityDialog::_refresh() {
    _text->setText(identity_text(_clock()));
}

// Calls by name, so this code needs no knowledge of the window's class. The top-level window must
// have show_app_identity as a slot or invokable method; the result of the call is ignored. A null
// widget does nothing.
void show_app_identity_of(QWidget* widget) {
    if (widget) QMetaObject::invokeMethod(widget->window(), "show_app_identity");
}

}  // namespace tavrel
