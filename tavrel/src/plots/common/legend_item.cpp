/*
 * Draws and measures the legend entry of a plottable from a kept text measure and a kept text
 * layout. The legend asks minimumOuterSizeHint during layout and calls draw when painting; both go
 * through text_bounds, so the room reserved and the room drawn into agree. use_cached_legend_item
 * puts such an entry in place of the library's.
 */
#include "plots/common/legend_item.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

#include "plots/common/trace.h"

namespace tavrel {

CachedLegendItem::CachedLegendItem(QCPLegend* legend, QCPAbstractPlottable* plottable)
    : QCPPlottableLegendItem(legend, plottable) {}

// The members are mutable because the const size hint fills them too. The icon height starts at
// -1, which no real icon has, so the first call measures.
QRect CachedLegendItem::text_bounds() const {
    const QFont font = getFont();
    const int icon_height = mParentLegend->iconSize().height();
    if (_icon_height != icon_height || _text != mPlottable->name() || _font != font) {
        _text = mPlottable->name();
        _font = font;
        _icon_height = icon_height;
        _bounds = QFontMetrics(font).boundingRect(0, 0, 0, icon_height, Qt::TextDontClip, _text);
    }
    return _bounds;
}

QSize CachedLegendItem::minimumOuterSizeHint() const {
    if (!mPlottable) return {};
    const QSize icon = mParentLegend->iconSize();
    const QRect text = text_bounds();
    // An icon 32 wide, padding 7 and a name 60 wide need 99 plus the side margins.
    return {icon.width() + mParentLegend->iconTextPadding() + text.width() + mMargins.left() + mMargins.right(),
            std::max(text.height(), icon.height()) + mMargins.top() + mMargins.bottom()};
}

void CachedLegendItem::draw(QCPPainter* painter) {
    const auto* curve = qobject_cast<const TraceCurve*>(mPlottable);
    if (!curve) {
        QCPPlottableLegendItem::draw(painter);  // only a trace lends us its icon
        return;
    }
    painter->setFont(getFont());
    painter->setPen(QPen(getTextColor()));
    const QSize icon_size = mParentLegend->iconSize();
    const QRect text = text_bounds();
    const QRect icon(mRect.topLeft(), icon_size);
    // Text lower than the icon is centred on it, taller text aligned at the top.
    const int text_height = std::max(text.height(), icon_size.height());
    _name_text.draw(
        painter,
        QRectF(mRect.x() + icon_size.width() + mParentLegend->iconTextPadding(), mRect.y(), text.width(), text_height),
        Qt::TextDontClip, mPlottable->name());
    // Keeps the icon's clip and painter changes from reaching the border drawn below.
    painter->save();
    painter->setClipRect(icon, Qt::IntersectClip);
    curve->draw_legend_icon(painter, icon);
    painter->restore();
    if (getIconBorderPen().style() != Qt::NoPen) {
        painter->setPen(getIconBorderPen());
        painter->setBrush(Qt::NoBrush);
        // The border is centred on its rectangle's edge, so the clip is widened by half the pen,
        // rounded up, plus one: 3 for a pen of 3.
        const int half_pen = static_cast<int>(std::ceil(painter->pen().widthF() * 0.5)) + 1;
        painter->setClipRect(mOuterRect.adjusted(-half_pen, -half_pen, half_pen, half_pen));
        painter->drawRect(icon);
    }
}

void use_cached_legend_item(QCPAbstractPlottable* plottable) {
    QCustomPlot* plot = plottable->parentPlot();
    if (!plot || !plot->legend) return;
    // The standard entry has to go first, or the plottable would be listed twice. The legend owns
    // the new item.
    plottable->removeFromLegend(plot->legend);
    plot->legend->addItem(new CachedLegendItem(plot->legend, plottable));
}

}  // namespace tavrel
