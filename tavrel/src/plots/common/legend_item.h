#pragma once
// The legend entry of a trace, measured once for as long as its text and font stay the same.

#include <QFont>
#include <QRect>
#include <QString>

#include <qcustomplot.h>

#include "plots/common/laid_out_text.h"

namespace tavrel {

/// Draws as the library's entry does. The library measures an entry's text at every layout of
/// its plot, several times per replot; this one keeps the measure until the name, the font or
/// the icon height changes.
class CachedLegendItem : public QCPPlottableLegendItem {
    Q_OBJECT
  public:
    CachedLegendItem(QCPLegend* legend, QCPAbstractPlottable* plottable);

  protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;

  private:
    /// Bounds of the name as the library lays it out beside an icon of the legend's height.
    QRect text_bounds() const;

    mutable QString _text;
    mutable QFont _font;
    mutable int _icon_height = -1;
    mutable QRect _bounds;
    LaidOutText _name_text;
};

/// Gives the plottable's legend entry to a CachedLegendItem in the plot's legend.
void use_cached_legend_item(QCPAbstractPlottable* plottable);

}  // namespace tavrel
