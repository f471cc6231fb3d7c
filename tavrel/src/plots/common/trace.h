#pragma once
// The line item of a trace: points joined in sequence (a continuous line) or in disjoint pairs
// (stems), drawn straight from two vectors so a redraw costs one copy of the visible points.

#include <vector>

#include <QImage>

#include <qcustomplot.h>

namespace tavrel {

class TraceCurve : public QCPAbstractPlottable {
    Q_OBJECT
  public:
    enum class Connect { Sequence, Pairs };

    TraceCurve(QCPAxis* key_axis, QCPAxis* value_axis);

    /// NaN values break a sequence and drop a pair. Column points (reduced) come as one
    /// (x, lo), (x, hi) pair per pixel column and are drawn as crisp vertical strokes.
    void set_points(std::vector<double> x, std::vector<double> y, Connect connect, bool columns = false);
    void clear_points();

    const std::vector<double>& x() const noexcept { return _x; }
    const std::vector<double>& y() const noexcept { return _y; }
    Connect connect() const noexcept { return _connect; }
    bool columns() const noexcept { return _columns; }

    double selectTest(const QPointF& pos, bool only_selectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& found_range, QCP::SignDomain domain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& found_range, QCP::SignDomain domain = QCP::sdBoth,
                           const QCPRange& key_range = QCPRange()) const override;

    /// The legend icon, for a legend entry of our own.
    void draw_legend_icon(QCPPainter* painter, const QRectF& rect) const { drawLegendIcon(painter, rect); }

  protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

  private:
    void draw_sequence(QCPPainter* painter) const;
    void draw_pairs(QCPPainter* painter);
    void draw_column_line(QCPPainter* painter);
    /// Vertical strokes of column points, set as pixels where the pen and the device allow.
    void draw_vertical_strokes(QCPPainter* painter, const QVector<QLineF>& lines);

    std::vector<double> _x;
    std::vector<double> _y;
    Connect _connect = Connect::Sequence;
    bool _columns = false;
    QImage _stroke_image;  // kept between frames for the strokes set as pixels
};

}  // namespace tavrel
