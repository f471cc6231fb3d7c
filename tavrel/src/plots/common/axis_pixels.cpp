/*
 * Maps coordinates to pixels by a linear formula where the axis allows it, otherwise through the
 * axis, which must outlive the object. The copied range and rectangle go stale when the axis
 * changes.
 */
#include "plots/common/axis_pixels.h"

#include <qcustomplot.h>

namespace tavrel {

AxisPixels::AxisPixels(const QCPAxis* axis) : _axis(axis) {
    const QCPAxisRect* rect = axis->axisRect();
    _direct = rect && axis->scaleType() == QCPAxis::stLinear && !axis->rangeReversed();
    if (!_direct) return;
    _horizontal = axis->orientation() == Qt::Horizontal;
    _lower = axis->range().lower;
    _size = axis->range().size();
    _extent = _horizontal ? rect->width() : rect->height();
    _edge = _horizontal ? rect->left() : rect->bottom();
}

double AxisPixels::operator()(double value) const {
    if (!_direct) return _axis->coordToPixel(value);
    // The axis's own expressions, in its order of operations.
    if (_horizontal) return (value - _lower) / _size * _extent + _edge;
    // Pixel y grows downwards: with range 0 … 10, height 200 and bottom 250, value 5 gives 150.
    return _edge - (value - _lower) / _size * _extent;
}

}  // namespace tavrel
