#include "plots/common/stroke_pixels.h"

#include <QPaintEngine>
#include <QPainter>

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

int floor_int(double v) { return static_cast<int>(std::floor(v)); }

}  // namespace

bool draw_strokes_as_pixels(QPainter& painter, const QPen& pen, const QVector<QLineF>& lines, QImage& scratch) {
    if (!pixel_exact(painter, pen)) return false;
    for (const QLineF& line : lines)
        if (line.x1() != line.x2()) return false;
    // Inside a clip, the stroker draws a pixel-wide vertical line from y1 to y2 at x on column
    // floor(x), rows floor(y1) to floor(y2). The strokes go into an image of the clip area that
    // is drawn once: stroking thousands of columns one by one costs several times as much.
    const QPoint offset(static_cast<int>(painter.deviceTransform().dx()),
                        static_cast<int>(painter.deviceTransform().dy()));
    QRect area = QRect(0, 0, painter.device()->width(), painter.device()->height()).translated(-offset);
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        if (clip.rectCount() > 1) return false;  // only a rectangle clips like its bounding box
        area &= clip.boundingRect();
    }
    if (area.isEmpty()) return true;
    if (scratch.size() != area.size()) scratch = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    const QRgb pixel = pen.color().rgba();
    const qsizetype stride = scratch.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    auto* bits = reinterpret_cast<QRgb*>(scratch.bits());
    for (const QLineF& line : lines) {
        const int column = floor_int(line.x1()) - area.left();
        if (column < 0 || column >= area.width()) continue;
        const int top = std::max(0, floor_int(std::min(line.y1(), line.y2())) - area.top());
        const int bottom = std::min(area.height() - 1, floor_int(std::max(line.y1(), line.y2())) - area.top());
        for (int row = top; row <= bottom; ++row) bits[row * stride + column] = pixel;
    }
    painter.drawImage(area.topLeft(), scratch);
    return true;
}

}  // namespace tavrel
