#pragma once
// A line of text drawn as QPainter::drawText draws it into a rectangle, shaped and laid out once
// for as long as its text, font and device resolution stay the same: the titles and legend names
// of a plot are the same at every frame, and shaping them again costs more than drawing them.
// A layout holds the font engines of the thread that made it, which no other thread may draw
// with at the same time, so each thread that draws the text keeps a layout of its own.

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <thread>
#include <vector>

class QPainter;
class QRectF;

namespace tavrel {

class LaidOutText {
  public:
    /// Draws the text as painter->drawText(rect, flags, text) does. Only unclipped single lines
    /// aligned at most are kept; any other text or flag is handed to drawText itself.
    void draw(QPainter* painter, const QRectF& rect, int flags, const QString& text);

  private:
    struct Line {
        std::thread::id thread;
        std::unique_ptr<QTextLayout> layout;
        qreal height = 0.0;
    };

    const Line* lay_out(const QPainter* painter, const QString& text);

    QString _text;
    QFont _font;
    int _dpi = 0;
    Qt::LayoutDirection _direction = Qt::LeftToRight;
    std::vector<Line> _lines;  // one per thread that drew the text
};

}  // namespace tavrel
