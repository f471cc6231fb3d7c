#pragma once
// Pixel-wide vertical strokes (the column strokes of a dense trace) set straight into pixels,
// the same pixels the raster engine's line stroker gives them, at a fraction of its cost.

#include <QImage>
#include <QLineF>
#include <QPen>
#include <QVector>

class QPainter;

namespace tavrel {

/// Draws the vertical lines with the pen as pixels and returns true; returns false, drawing
/// nothing, unless every line is vertical, the pen solid, opaque and at most a pixel wide, and the
/// painter paints aliased, source-over, onto a raster device, moved by whole pixels at most.
/// scratch: an image kept by the caller between draws, sized here.
bool draw_strokes_as_pixels(QPainter& painter, const QPen& pen, const QVector<QLineF>& lines, QImage& scratch);

}  // namespace tavrel
