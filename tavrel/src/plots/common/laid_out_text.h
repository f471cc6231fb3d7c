#pragma once
// A line of text drawn as QPainter::drawText draws it into a rectangle, shaped and laid out once
// for as long as its text, font and device resolution stay the same: the titles and legend names
// of a plot are the same at every frame, and shaping them again costs more than drawing them.

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;
class QRectF;

namespace tavrel {

class LaidOutText {
  public:
    /// Draws the text as painter->drawText(rect, flags, text) does. Only unclipped single lines
    /// aligned at most are kept; any other text or flag is handed to drawText itself.
    void draw(QPainter* painter, const QRectF& rect, int flags, const QString& text);

  private:
    bool lay_out(const QPainter* painter, const QString& text);

    QString _text;
    QFont _font;
    int _dpi = 0;
    Qt::LayoutDirection _direction = Qt::LeftToRight;
    std::unique_ptr<QTextLayout> _layout;
    qreal _width = 0.0;
    qreal _height = 0.0;
};

}  // namespace tavrel
