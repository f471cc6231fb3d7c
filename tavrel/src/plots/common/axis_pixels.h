#pragma once
// Coordinates to pixels along one axis, for the thousands of points of a trace per frame.

class QCPAxis;

namespace tavrel {

/// The pixel the axis gives a coordinate, to the last bit, reckoned from a copy of its range
/// and rectangle taken once: the axis's own call checks its scale, direction and orientation,
/// and reaches its rectangle, for every point. A logarithmic or reversed axis is asked itself.
class AxisPixels {
  public:
    explicit AxisPixels(const QCPAxis* axis);
    double operator()(double value) const;

  private:
    const QCPAxis* _axis;
    bool _direct = false;
    bool _horizontal = true;
    double _lower = 0.0;
    double _size = 1.0;
    double _extent = 0.0;  // the rectangle's width or height
    double _edge = 0.0;    // its left or bottom
};

}  // namespace tavrel
