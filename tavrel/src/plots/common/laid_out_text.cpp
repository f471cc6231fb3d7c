#include "plots/common/laid_out_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QTextLine>
#include <QTextOption>

#include <cmath>

namespace tavrel {
namespace {

constexpr int KEPT_FLAGS = Qt::TextDontClip | Qt::AlignLeft | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter;

bool plain_line(const QString& text) {
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'&' || c == QChar(ushort(0x9c)) ||
            c == QChar::LineSeparator)
            return false;
    return !text.isEmpty();
}

}  // namespace

bool LaidOutText::lay_out(const QPainter* painter, const QString& text) {
    const int dpi = painter->device()->logicalDpiY();
    if (_layout && text == _text && dpi == _dpi && painter->layoutDirection() == _direction && painter->font() == _font)
        return true;
    _text = text;
    _font = painter->font();
    _dpi = dpi;
    _direction = painter->layoutDirection();
    // The painter's font as the device resolves it, laid out as drawText lays out a line that
    // does not wrap: far wider than any text, on a whole pixel, its width its natural one.
    _layout = std::make_unique<QTextLayout>(text, _font, painter->device());
    QTextOption option;
    option.setTextDirection(_direction);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    _layout->setTextOption(option);
    _layout->setCacheEnabled(true);
    _layout->beginLayout();
    QTextLine line = _layout->createLine();
    if (!line.isValid()) {
        _layout->endLayout();
        _layout.reset();
        return false;
    }
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0.0, 0.0));
    const bool one_line = !_layout->createLine().isValid();
    _layout->endLayout();
    if (!one_line) {
        _layout.reset();
        return false;
    }
    _width = line.naturalTextWidth();
    _height = line.ascent() + line.descent();  // the unrounded height drawText centres by
    return true;
}

void LaidOutText::draw(QPainter* painter, const QRectF& rect, int flags, const QString& text) {
    if ((flags & ~KEPT_FLAGS) || !(flags & Qt::TextDontClip) || !plain_line(text) || !lay_out(painter, text)) {
        painter->drawText(rect, flags, text);
        return;
    }
    const qreal yoff = (flags & Qt::AlignVCenter) ? (rect.height() - _height) / 2 : 0.0;
    const QTextLine line = _layout->lineAt(0);
    const qreal xoff = (flags & Qt::AlignHCenter) ? (rect.width() - line.horizontalAdvance()) / 2 : 0.0;
    line.draw(painter, QPointF(rect.x() + xoff, rect.y() + yoff));
}

}  // namespace tavrel
