/*
 * Lays out the icon, title label and two caption buttons of a host window's bar and turns mouse
 * input on the bar into actions on that host. Button clicks go straight to the host's own slots,
 * and the host's title signal feeds the label. A left press first offers the drag to the window
 * system; if that declines, the stored grab offset drives the later moves until a release clears
 * it.
 */
#include "shell/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "shell/icons.h"
#include "shell/window_frame.h"

namespace tavrel {

namespace {

QPushButton* caption_button(QWidget* parent, const QString& text, const char* object_name, const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setFixedSize(36, 26);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    return button;
}

}  // namespace

TitleBar::TitleBar(QWidget* host) : QWidget(host), _host(host) {
    setObjectName("titleBar");
    setFixedHeight(36);
    setAttribute(Qt::WA_StyledBackground);  // so the style sheet paints the bar's background
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(6);

    _icon = new QToolButton(this);
    _icon->setObjectName("titleAppIcon");
    _icon->setIcon(app_icon());
    _icon->setIconSize(QSize(24, 24));
    _icon->setFixedSize(28, 28);
    _icon->setAutoRaise(true);
    _icon->setCursor(Qt::PointingHandCursor);
    _icon->setToolTip("About Tavrel");
    connect(_icon, &QToolButton::clicked, this, &TitleBar::_show_identity);

    _title = new QLabel("Tavrel", this);
    _title->setObjectName("titleLabel");
    // The expanding label takes the spare width, which keeps the two buttons at the right end.
    _title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    _minimize = caption_button(this, QString(QChar(0x2212)), "titleMinButton", "Minimize");
    connect(_minimize, &QPushButton::clicked, _host, &QWidget::showMinimized);
    _close = caption_button(this, QString(QChar(0x00D7)), "titleCloseButton", "Close");
    connect(_close, &QPushButton::clicked, _host, &QWidget::close);

    layout->addWidget(_icon);
    layout->addWidget(_title);
    layout->addWidget(_minimize);
    layout->addWidget(_close);
    connect(_host, &QWidget::windowTitleChanged, this, &TitleBar::set_title);
}

void TitleBar::set_title(const QString& text) {
    _title->setText(text);
}

void TitleBar::_show_identity() {
    // A host without an identity window has no such slot; the click then does nothing.
    if (_host->metaObject()->indexOfMethod("show_app_identity()") >= 0)
        QMetaObject::invokeMethod(_host, "show_app_identity");
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The offset runs from the frame's corner to the pointer: a press at (130, 110) on a frame at
    // (100, 100) stores (30, 10), so a pointer at (200, 150) later puts the frame at (170, 140).
    if (!start_system_move(*_host)) _drag_offset = event->globalPosition().toPoint() - _host->frameGeometry().topLeft();
    event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    // No offset means that no drag began here or that the window system is doing the move.
    if (!_drag_offset || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    _host->move(event->globalPosition().toPoint() - *_drag_offset);
    event->accept();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    _drag_offset.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tavrel
