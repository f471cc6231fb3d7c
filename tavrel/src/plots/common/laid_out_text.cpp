/*
 * Draws a single line of text from a kept QTextLayout in place of QPainter::drawText. draw checks
 * flags and text, lay_out finds or builds the calling thread's layout, and draw then aligns it in
 * the rectangle; what cannot be kept goes to drawText. The layouts share one text, font,
 * resolution and direction, and a change in one of these discards them for every thread.
 */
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

// Returns null when drawText has to do the work. The pointer goes into _lines, so it holds only
// until the next call that adds or clears entries.
const LaidOutText::Line* LaidOutText::lay_out(const QPainter* painter, const QString& text) {
    const int dpi = painter->device()->logicalDpiY();
    if (text != _text || dpi != _dpi || painter->layoutDirection() != _direction || painter->font() != _font) {
        _lines.clear();
        _text = text;
        _font = painter->font();
        _dpi = dpi;
        _direction = painter->layoutDirection();
    }
    const std::thread::id thread = std::this_thread::get_id();
    for (const Line& line : _lines)
        if (line.thread == thread) return line.layout ? &line : nullptr;
    // Added before the layout is tried, so a text that fails leaves an entry without a layout and
    // later calls return null at once.
    Line& made = _lines.emplace_back(Line{thread, nullptr, 0.0});
    // The painter's font as the device resolves it, laid out as drawText lays out a line that
    // does not wrap: far wider than any text, on a whole pixel, its width its natural one.
    auto layout = std::make_unique<QTextLayout>(text, _font, painter->device());
    QTextOption option;
    option.setTextDirection(_direction);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (!line.isValid()) {
        layout->endLayout();
        return nullptr;
    }
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0.0, 0.0));
    const bool one_line = !layout->createLine().isValid();
    layout->endLayout();
    if (!one_line) return nullptr;  // kept empty: drawText draws it
    made.height = line.ascent() + line.descent();  // the unrounded height drawText centres by
    made.layout = std::move(layout);
    return &made;
}

void LaidOutText::draw(QPainter* painter, const QRectF& rect, int flags, const QString& text) {
    const Line* laid_out = nullptr;
    if (!(flags & ~KEPT_FLAGS) && (flags & Qt::TextDontClip) && plain_line(text)) laid_out = lay_out(painter, text);
    if (!laid_out) {
        painter->drawText(rect, flags, text);
        return;
    }
    const qreal yoff = (flags & Qt::AlignVCenter) ? (rect.height() - laid_out->height) / 2 : 0.0;
    const QTextLine line = laid_out->layout->lineAt(0);
    const qreal xoff = (flags & Qt::AlignHCenter) ? (rect.width() - line.horizontalAdvance()) / 2 : 0.0;
    line.draw(painter, QPointF(rect.x() + xoff, rect.y() + yoff));
}

}  // namespace tavrel
