#include "plots/common/stroke_pixels.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace tavrel {
namespace {

bool pixel_exact(const QPainter& painter, const QPen& pen) {
    const QTransform& device = painter.deviceTransform();
    return painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
           !painter.testRenderHint(QPainter::Antialiasing) && pen.style() == Qt::SolidLine &&
           pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255 && pen.widthF() <= 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           device.type() <= QTransform::TxTranslate && device.dx() == std::floor(device.dx()) &&
           device.dy() == std::floor(device.dy());
}

int floor_int(double v) {
    return static_cast<int>(std::floor(v));
}

// Sets each vertical line, moved by shift, as pixels of the image inside area (image pixels).
// The stroker draws a pixel-wide vertical line from y1 to y2 at x on column floor(x), rows
// floor(y1) to floor(y2).
void set_strokes(QImage& image, const QRect& area, QPoint shift, const QVector<QLineF>& lines, QRgb pixel) {
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    for (const QLineF& line : lines) {
        const int column = floor_int(line.x1()) + shift.x();
        if (column < area.left() || column > area.right()) continue;
        const int top = std::max(area.top(), floor_int(std::min(line.y1(), line.y2())) + shift.y());
        const int bottom = std::min(area.bottom(), floor_int(std::max(line.y1(), line.y2())) + shift.y());
        for (int row = top; row <= bottom; ++row) bits[row * stride + column] = pixel;
    }
}

}  // namespace

bool draw_strokes_as_pixels(QPainter& painter, const QPen& pen, const QVector<QLineF>& lines, QImage& scratch) {
    if (!pixel_exact(painter, pen)) return false;
    for (const QLineF& line : lines)
        if (line.x1() != line.x2()) return false;
    // Stroking thousands of columns one by one costs several times as much as setting them.
    const QPoint offset(static_cast<int>(painter.deviceTransform().dx()),
                        static_cast<int>(painter.deviceTransform().dy()));
    // A widget's painter paints into the window's backing store image, moved to the widget.
    QPaintDevice* target = painter.paintEngine()->paintDevice();
    QRect area = QRect(0, 0, target->width(), target->height()).translated(-offset);
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        if (clip.rectCount() > 1) return false;  // only a rectangle clips like its bounding box
        area &= clip.boundingRect();
    }
    // The region a paint event repaints, in device pixels: nothing outside it may change, and
    // only a drawn image keeps to a region of several rectangles.
    const QRegion system = painter.paintEngine()->systemClip();
    if (system.rectCount() == 1) area &= system.boundingRect().translated(-offset);
    if (area.isEmpty()) return true;
    // An opaque pen on a 32-bit image replaces the pixels it covers: they are set in the device
    // itself. Any other device gets them through an image of the area, drawn once.
    QImage* device = target->devType() == QInternal::Image ? static_cast<QImage*>(target) : nullptr;
    const bool direct =
        device && system.rectCount() <= 1 &&
        (device->format() == QImage::Format_RGB32 || device->format() == QImage::Format_ARGB32_Premultiplied);
    if (direct) {
        set_strokes(*device, area.translated(offset), offset, lines, pen.color().rgba());
        return true;
    }
    if (scratch.size() != area.size()) scratch = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    set_strokes(scratch, scratch.rect(), -area.topLeft(), lines, pen.color().rgba());
    painter.drawImage(area.topLeft(), scratch);
    return true;
}

}  // namespace tavrel
