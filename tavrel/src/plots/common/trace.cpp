#include "plots/common/trace.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plots/common/axis_pixels.h"
#include "plots/common/stroke_pixels.h"

namespace tavrel {
namespace {

// Pixel positions far outside the plot are pulled in: the raster engine slows to a crawl on
// coordinates in the millions, and a line that leaves the plot looks the same either way.
constexpr double PIXEL_LIMIT = 1.0e5;

// Asked at every fit of the axes: a plain loop, not a call into the library per value.
QCPRange finite_range(const std::vector<double>& values, bool& found) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    found = lo <= hi;
    return found ? QCPRange(lo, hi) : QCPRange();
}

// Points to pixels for one draw, as the plottable's axes place them.
class PointPixels {
  public:
    PointPixels(const QCPAxis* key, const QCPAxis* value)
        : _key(key), _value(value), _key_horizontal(key->orientation() == Qt::Horizontal) {}

    QPointF operator()(double x, double y) const {
        const double k = _key(x);
        const double v = _value(y);
        const QPointF p = _key_horizontal ? QPointF(k, v) : QPointF(v, k);
        return {std::clamp(p.x(), -PIXEL_LIMIT, PIXEL_LIMIT), std::clamp(p.y(), -PIXEL_LIMIT, PIXEL_LIMIT)};
    }

  private:
    AxisPixels _key;
    AxisPixels _value;
    bool _key_horizontal;
};

}  // namespace

TraceCurve::TraceCurve(QCPAxis* key_axis, QCPAxis* value_axis) : QCPAbstractPlottable(key_axis, value_axis) {
    setSelectable(QCP::stNone);
}

void TraceCurve::set_points(std::vector<double> x, std::vector<double> y, Connect connect, bool columns) {
    _x = std::move(x);
    _y = std::move(y);
    _y.resize(_x.size(), std::nan(""));
    _connect = connect;
    _columns = columns;
}

void TraceCurve::clear_points() {
    _x.clear();
    _y.clear();
}

double TraceCurve::selectTest(const QPointF&, bool, QVariant*) const {
    return -1.0;
}

QCPRange TraceCurve::getKeyRange(bool& found_range, QCP::SignDomain) const {
    return finite_range(_x, found_range);
}

QCPRange TraceCurve::getValueRange(bool& found_range, QCP::SignDomain, const QCPRange&) const {
    return finite_range(_y, found_range);
}

void TraceCurve::draw(QCPPainter* painter) {
    if (_x.empty() || !keyAxis() || !valueAxis()) return;
    // Column strokes are a pixel wide and a pixel apart: smoothing would only blur them, and
    // smoothing a full-height band is what makes long traces slow.
    if (_columns)
        painter->setAntialiasing(false);
    else
        applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    if (_connect == Connect::Pairs)
        draw_pairs(painter);
    else if (_columns)
        draw_column_line(painter);
    else
        draw_sequence(painter);
}

void TraceCurve::draw_column_line(QCPPainter* painter) {
    const PointPixels to_pixels(keyAxis(), valueAxis());
    // Each column's stroke reaches to the previous column's range, so that a steep line through
    // neighbouring columns stays joined, as the line through every sample would be.
    QVector<QLineF> lines;
    lines.reserve(static_cast<qsizetype>(_x.size() / 2));
    double previous_lo = std::nan("");
    double previous_hi = std::nan("");
    for (std::size_t i = 0; i + 1 < _x.size(); i += 2) {
        double lo = _y[i];
        double hi = _y[i + 1];
        if (std::isnan(lo) || std::isnan(hi)) {
            previous_lo = previous_hi = std::nan("");
            continue;
        }
        const double own_lo = lo;
        const double own_hi = hi;
        if (!std::isnan(previous_lo)) {
            lo = std::min(lo, previous_hi);
            hi = std::max(hi, previous_lo);
        }
        QLineF stroke(to_pixels(_x[i], lo), to_pixels(_x[i], hi));
        if (std::abs(stroke.y2() - stroke.y1()) < 1.0) stroke.setP2(stroke.p1() + QPointF(0.0, 1.0));  // flat: a dot
        lines.append(stroke);
        previous_lo = own_lo;
        previous_hi = own_hi;
    }
    draw_vertical_strokes(painter, lines);
}

void TraceCurve::draw_vertical_strokes(QCPPainter* painter, const QVector<QLineF>& lines) {
    if (!draw_strokes_as_pixels(*painter, mPen, lines, _stroke_image)) painter->drawLines(lines);
}

void TraceCurve::draw_sequence(QCPPainter* painter) const {
    const PointPixels to_pixels(keyAxis(), valueAxis());
    QPolygonF run;
    run.reserve(static_cast<qsizetype>(_x.size()));
    auto flush = [&] {
        if (run.size() == 1) painter->drawPoint(run.front());
        if (run.size() > 1) painter->drawPolyline(run);
        run.clear();
    };
    for (std::size_t i = 0; i < _x.size(); ++i) {
        if (std::isnan(_x[i]) || std::isnan(_y[i])) {
            flush();
            continue;
        }
        run.append(to_pixels(_x[i], _y[i]));
    }
    flush();
}

void TraceCurve::draw_pairs(QCPPainter* painter) {
    const PointPixels to_pixels(keyAxis(), valueAxis());
    QVector<QLineF> lines;
    lines.reserve(static_cast<qsizetype>(_x.size() / 2));
    for (std::size_t i = 0; i + 1 < _x.size(); i += 2) {
        if (std::isnan(_x[i]) || std::isnan(_y[i]) || std::isnan(_x[i + 1]) || std::isnan(_y[i + 1])) continue;
        lines.append(QLineF(to_pixels(_x[i], _y[i]), to_pixels(_x[i + 1], _y[i + 1])));
    }
    if (_columns)
        draw_vertical_strokes(painter, lines);
    else
        painter->drawLines(lines);
}

void TraceCurve::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

}  // namespace tavrel
