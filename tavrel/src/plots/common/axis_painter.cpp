/*
 * Swaps the painter inside a QCustomPlot axis for a subclass that draws and measures the same axis
 * with less repeated work. At layout, size() lets the base class measure all but the title and
 * adds the title's height from a kept measure. At drawing, the base class runs with label emptied,
 * placeTickLabel notes the room the tick labels take, and draw_title puts the title beyond them.
 * The label is restored right after each base call, because the title code and the library both
 * read it.
 */
#include "plots/common/axis_painter.h"

#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>
#include <utility>

#include <qcustomplot.h>

#include "plots/common/laid_out_text.h"

namespace tavrel {
namespace {

// The axis's painter is its own member; a pointer to it reaches it from outside the class.
struct AxisPainterSlot : QCPAxis {
    // Naming the member through the derived struct satisfies protected access, yet the pointer's
    // type is a member of QCPAxis, so it applies to a plain axis.
    static constexpr QCPAxisPainterPrivate* QCPAxis::*member = &AxisPainterSlot::mAxisPainter;
};

// What the tick label cache key is made of.
struct LabelLook {
    double ratio = 0.0;
    double rotation = 0.0;
    QCPAxis::LabelSide side = QCPAxis::lsOutside;
    bool exponent = false;
    bool cross = false;
    QColor colour;
    QFont font;
    // Compares all the fields, so a new one takes part by itself; generateLabelParameterHash fills
    // them by position, so the order there must match.
    bool operator==(const LabelLook&) const = default;
};

// A title measured once for a font, a text and a device resolution.
struct TitleBounds {
    QString text;
    QFont font;
    int dpi = 0;
    int flags = 0;
    QRect bounds;

    // Measures only when text, resolution, flags or font differ from the last call. The metrics
    // are not compared, so they must belong to the given font and resolution, or an old measure
    // would be returned.
    QRect of(const QString& title, const QFont& title_font, const QFontMetrics& metrics, int device_dpi,
             int text_flags) {
        if (text != title || dpi != device_dpi || flags != text_flags || font != title_font) {
            text = title;
            font = title_font;
            dpi = device_dpi;
            flags = text_flags;
            bounds = metrics.boundingRect(0, 0, 0, 0, text_flags, title);
        }
        return bounds;
    }
};

class CachingAxisPainter : public QCPAxisPainterPrivate {
  public:
    // Takes over what the old painter was set to. Some settings, such as the line endings and
    // paddings, are held by the painter alone, so one left out here would fall back to the
    // library's default.
    CachingAxisPainter(QCustomPlot* plot, const QCPAxisPainterPrivate& from) : QCPAxisPainterPrivate(plot) {
        type = from.type;
        basePen = from.basePen;
        lowerEnding = from.lowerEnding;
        upperEnding = from.upperEnding;
        labelPadding = from.labelPadding;
        labelFont = from.labelFont;
        labelColor = from.labelColor;
        label = from.label;
        tickLabelPadding = from.tickLabelPadding;
        tickLabelRotation = from.tickLabelRotation;
        tickLabelSide = from.tickLabelSide;
        substituteExponent = from.substituteExponent;
        numberMultiplyCross = from.numberMultiplyCross;
        tickLengthIn = from.tickLengthIn;
        tickLengthOut = from.tickLengthOut;
        subTickLengthIn = from.subTickLengthIn;
        subTickLengthOut = from.subTickLengthOut;
        tickPen = from.tickPen;
        subTickPen = from.subTickPen;
        tickLabelFont = from.tickLabelFont;
        tickLabelColor = from.tickLabelColor;
        axisRect = from.axisRect;
        viewportRect = from.viewportRect;
        offset = from.offset;
        abbreviateDecimalPowers = from.abbreviateDecimalPowers;
        reversedEndings = from.reversedEndings;
    }

    // The library's draw without the title, then the title where the library puts it.
    void draw(QCPPainter* painter) override {
        if (label.isEmpty()) {
            QCPAxisPainterPrivate::draw(painter);
            return;
        }
        // With an empty label the base class skips its own title and the measuring that goes with
        // it.
        const QString title = std::exchange(label, QString());
        // Cleared first, so the size from an earlier frame cannot shift this frame's title when no
        // tick label is placed.
        _tick_labels_size = QSize();
        QCPAxisPainterPrivate::draw(painter);
        label = title;
        draw_title(painter);
    }

    // The base size without the title, plus the title's height and padding: 30 for the rest, 16
    // for the title and 5 of padding give 51. An empty label adds neither.
    int size() override {
        if (label.isEmpty()) return QCPAxisPainterPrivate::size();
        const QString title = std::exchange(label, QString());
        const int rest = QCPAxisPainterPrivate::size();
        label = title;
        // These metrics come from the font alone, with no painting device, so the kept measure is
        // keyed with a resolution of 0.
        const QFontMetrics metrics(labelFont);
        const QRect bounds =
            _layout_title.of(label, labelFont, metrics, 0, Qt::TextDontClip | Qt::AlignHCenter | Qt::AlignVCenter);
        return rest + bounds.height() + labelPadding;
    }

  protected:
    // The library drops its cached tick labels when this key changes. A look value that went into
    // the key but not into LabelLook would therefore leave outdated labels on screen.
    QByteArray generateLabelParameterHash() const override {
        const LabelLook look{mParentPlot->bufferDevicePixelRatio(),
                             tickLabelRotation,
                             tickLabelSide,
                             substituteExponent,
                             numberMultiplyCross,
                             tickLabelColor,
                             tickLabelFont};
        // An empty hash means none has been made yet, so the first call computes it whatever the
        // look is.
        if (_hash.isEmpty() || !(look == _look)) {
            _hash = QCPAxisPainterPrivate::generateLabelParameterHash();
            _look = look;
        }
        return _hash;
    }

    // The size is the library's running maximum over the tick labels, so the copy left after the
    // last label holds the largest width and height.
    void placeTickLabel(QCPPainter* painter, double position, int distance, const QString& text, QSize* size) override {
        QCPAxisPainterPrivate::placeTickLabel(painter, position, distance, text, size);
        if (size) _tick_labels_size = *size;
    }

  private:
    void draw_title(QCPPainter* painter);

    QSize _tick_labels_size;  // the largest tick label the last draw placed
    // Layout and drawing measure with different flags and resolutions; a single shared entry would
    // be overwritten at each switch between them.
    TitleBounds _layout_title;
    TitleBounds _drawn_title;
    LaidOutText _title_text;
    mutable LabelLook _look;
    mutable QByteArray _hash;
};

// Needs label restored and _tick_labels_size filled by the base draw just before. It works out the
// distance from the axis line, draws the title there and then sets the box used for selecting it.
void CachingAxisPainter::draw_title(QCPPainter* painter) {
    const bool horizontal = QCPAxis::orientation(type) == Qt::Horizontal;
    const bool outside = tickLabelSide == QCPAxis::lsOutside;
    // Ticks that point only inwards take no room outside, so negative lengths count as 0. Ticks of
    // 5, label padding 4, labels 14 high and title padding 3 put the title 26 from a horizontal
    // axis.
    const int ticks_out = std::max(0, std::max(tickLengthOut, subTickLengthOut));
    const int tick_labels = horizontal ? _tick_labels_size.height() : _tick_labels_size.width();
    const int margin =
        ticks_out + (!tickLabels.isEmpty() && outside ? tickLabelPadding + tick_labels : 0) + labelPadding;
    painter->setFont(labelFont);
    painter->setPen(QPen(labelColor));
    // The font must be set on the painter before this, since fontMetrics() describes the painter's
    // current font. Only the height of the bounds is used below.
    const QRect bounds =
        _drawn_title.of(label, labelFont, painter->fontMetrics(), painter->device()->logicalDpiY(), Qt::TextDontClip);
    const int flags = Qt::TextDontClip | Qt::AlignCenter;
    QPoint origin;
    switch (type) {
        // The origin is a corner of the axis rectangle, moved outwards by offset, which keeps
        // several axes on one side apart.
        case QCPAxis::atLeft:
            origin = axisRect.bottomLeft() + QPoint(-offset, 0);
            break;
        case QCPAxis::atRight:
            origin = axisRect.bottomRight() + QPoint(+offset, 0);
            break;
        case QCPAxis::atTop:
            origin = axisRect.topLeft() + QPoint(0, -offset);
            break;
        case QCPAxis::atBottom:
            origin = axisRect.bottomLeft() + QPoint(0, +offset);
            break;
    }
    if (type == QCPAxis::atLeft || type == QCPAxis::atRight) {
        // Side titles are drawn in a turned coordinate system, which has to be undone or it would
        // carry over to whatever this painter draws next.
        const QTransform old = painter->transform();
        if (type == QCPAxis::atLeft) {
            // After the turn by -90 degrees, x runs up the screen from the bottom corner and y
            // runs right towards the axis, so the rectangle spans the axis height and ends margin
            // pixels short of the origin.
            painter->translate(origin.x() - margin - bounds.height(), origin.y());
            painter->rotate(-90);
        } else {
            // Turned the other way, x runs down, so the start is the top corner: the origin lies
            // at the bottom, hence the axis height is subtracted.
            painter->translate(origin.x() + margin + bounds.height(), origin.y() - axisRect.height());
            painter->rotate(90);
        }
        _title_text.draw(painter, QRectF(0, 0, axisRect.height(), bounds.height()), flags, label);
        painter->setTransform(old);
    } else if (type == QCPAxis::atTop) {
        _title_text.draw(painter,
                         QRectF(origin.x(), origin.y() - margin - bounds.height(), axisRect.width(), bounds.height()),
                         flags, label);
    } else {
        _title_text.draw(painter, QRectF(origin.x(), origin.y() + margin, axisRect.width(), bounds.height()), flags,
                         label);
    }
    // The title's selection box, as the library sets it.
    const int offset_out = std::max(tickLengthOut, subTickLengthOut) +
                           (!tickLabels.isEmpty() && outside ? tickLabelPadding + tick_labels : 0) + labelPadding;
    // The base draw saw an empty label and so set this box without a title height; it is set again
    // here with the real one.
    const int size = bounds.height();
    switch (type) {
        case QCPAxis::atLeft:
            mLabelSelectionBox.setCoords(origin.x() - offset_out - size, axisRect.top(), origin.x() - offset_out,
                                         axisRect.bottom());
            break;
        case QCPAxis::atRight:
            mLabelSelectionBox.setCoords(origin.x() + offset_out + size, axisRect.top(), origin.x() + offset_out,
                                         axisRect.bottom());
            break;
        case QCPAxis::atTop:
            mLabelSelectionBox.setCoords(axisRect.left(), origin.y() - offset_out - size, axisRect.right(),
                                         origin.y() - offset_out);
            break;
        case QCPAxis::atBottom:
            mLabelSelectionBox.setCoords(axisRect.left(), origin.y() + offset_out + size, axisRect.right(),
                                         origin.y() + offset_out);
            break;
    }
    // The right and bottom cases pass the far edge first, which gives a negative width or height;
    // normalizing swaps the edges so that the box can be hit.
    mLabelSelectionBox = mLabelSelectionBox.normalized();
}

}  // namespace

// The reference is the axis's own pointer, so the assignment installs the new painter, which the
// axis then owns and deletes. The settings are copied before the old painter is deleted.
void use_caching_axis_painter(QCPAxis* axis) {
    QCPAxisPainterPrivate*& painter = axis->*AxisPainterSlot::member;
    auto* caching = new CachingAxisPainter(axis->parentPlot(), *painter);
    delete painter;
    painter = caching;
}

}  // namespace tavrel
