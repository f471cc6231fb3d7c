/*
 * Paints and tracks a three-state box on top of a two-state button. The base class holds the
 * checked flag and _partial overrides it, so checkState looks at _partial first. Both setters
 * write the two together and repaint.
 */
#include "plots/select/visible_check_box.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrel {

namespace {
const QColor BOX_BORDER("#9BE4FF");
const QColor BOX_EMPTY("#071320");
const QColor BOX_CHECKED("#1AA3C4");
const QColor BOX_PARTIAL("#5A7A94");
const QColor BOX_MARK("#FFFFFF");
}  // namespace

VisibleCheckBox::VisibleCheckBox(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(30, 30);
    setAttribute(Qt::WA_StyledBackground, true);
}

Qt::CheckState VisibleCheckBox::checkState() const {
    if (_partial) return Qt::PartiallyChecked;
    return isChecked() ? Qt::Checked : Qt::Unchecked;
}

void VisibleCheckBox::setCheckState(Qt::CheckState state) {
    // Set before the base call, because that call emits toggled at once and a slot reading
    // checkState must see the new state. Partial leaves the base flag unchecked.
    _partial = state == Qt::PartiallyChecked;
    QAbstractButton::setChecked(state == Qt::Checked);
    // Moving between empty and partial does not change the base flag, so the base class would not
    // repaint by itself.
    update();
}

void VisibleCheckBox::setChecked(bool checked) {
    _partial = false;
    QAbstractButton::setChecked(checked);
    update();
}

void VisibleCheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const Qt::CheckState state = checkState();
    const QColor fill = state == Qt::Checked ? BOX_CHECKED : state == Qt::PartiallyChecked ? BOX_PARTIAL : BOX_EMPTY;
    painter.setPen(QPen(BOX_BORDER, 2.4));
    painter.setBrush(fill);
    // The 2.4 pen is centred on the edge and reaches from 1.8 to 28.2, inside the fixed 30 pixels.
    painter.drawRoundedRect(QRectF(3, 3, 24, 24), 5, 5);

    QPen mark(BOX_MARK, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    if (state == Qt::Checked) {
        QPainterPath tick(QPointF(9, 16));
        tick.lineTo(13.5, 21);
        tick.lineTo(22.5, 9.5);
        painter.drawPath(tick);
    } else if (state == Qt::PartiallyChecked) {
        painter.drawLine(QPointF(9, 15), QPointF(21, 15));
    }
}

}  // namespace tavrel
