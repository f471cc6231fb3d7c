#include "plots/common/plot_widget.h"

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "plots/common/axis_painter.h"
#include "plots/common/plot_common.h"

namespace tavrel {
namespace {

class OpaquePaintBuffer;

// A layer's own draw, which only its friends may call.
struct LayerDraw : QCPLayer {
    static constexpr void (QCPLayer::*member)(QCPPainter*) = &LayerDraw::draw;
};

/// A plot that paints its layers straight into the window at its paint event when its
/// background is opaque: a replot lays the plot out and leaves the drawing to the paint, so no
/// buffer is filled, drawn and then copied to the window at every frame. A background with any
/// transparency, or layers of their own buffers, keep the library's way of drawing at the replot.
class PlotWidget : public QCustomPlot {
  public:
    PlotWidget();
    /// The colour that fills the plot, when it is one opaque colour and nothing is drawn over it.
    std::optional<QColor> opaque_background() const {
        if (!mBackgroundPixmap.isNull() || mBackgroundBrush.style() != Qt::SolidPattern ||
            mBackgroundBrush.color().alpha() != 255)
            return std::nullopt;
        return mBackgroundBrush.color();
    }

    /// The part of the buffer the data area's own opaque background fills at every replot, in
    /// buffer pixels; empty when it has none or is not drawn.
    QRect covered_by_axis_rect() const {
        const QCPAxisRect* rect = axisRect();
        if (!rect || !rect->realVisibility() || rect->backgroundBrush().style() != Qt::SolidPattern ||
            rect->backgroundBrush().color().alpha() != 255 || !qFuzzyCompare(bufferDevicePixelRatio(), 1.0))
            return {};
        // The layers clip their elements to the viewport moved up by a pixel.
        return rect->rect() & viewport().translated(0, -1);
    }

    /// True while a replot skips the drawing it leaves to the paint event.
    bool drawing_left_to_paint() const { return !_visible_layers.empty(); }

  protected:
    void updateLayout() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool can_paint_directly() const;
    void paint_layers(QCPPainter& painter);
    void hide_layers();
    void show_layers();

    std::vector<bool> _visible_layers;  // the layers' own visibility while a replot skips drawing them
    bool _direct = false;               // the last replot left its drawing to the paint event
};

// Fills the image but the rectangle inside it.
void fill_around(QImage& image, const QRect& inside, const QColor& colour) {
    if (inside.isEmpty()) {
        image.fill(colour);
        return;
    }
    const QRgb pixel = colour.rgb();
    const QRect hole = inside & image.rect();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (y < hole.top() || y > hole.bottom()) {
            std::fill(row, row + image.width(), pixel);
        } else {
            std::fill(row, row + hole.left(), pixel);
            std::fill(row + hole.right() + 1, row + image.width(), pixel);
        }
    }
}

/// The bottom layer buffer as an opaque image filled with the plot's background: the layers are
/// drawn onto the background itself, and the window receives a plain copy instead of a blend of
/// a transparent buffer over a background painted first. A background with any transparency
/// keeps the library's way: a transparent buffer over the background.
class OpaquePaintBuffer : public QCPAbstractPaintBuffer {
  public:
    OpaquePaintBuffer(const PlotWidget* plot, const QSize& size, double ratio)
        : QCPAbstractPaintBuffer(size, ratio), _plot(plot) {
        OpaquePaintBuffer::reallocateBuffer();
    }

    bool opaque() const { return _image.format() == QImage::Format_RGB32; }

    // A replot that leaves its drawing to the paint event draws nothing: a painter on a pixel does.
    QCPPainter* startPainting() override {
        if (!_plot->drawing_left_to_paint()) return new QCPPainter(&_image);
        if (_idle.isNull()) _idle = QImage(1, 1, QImage::Format_RGB32);
        return new QCPPainter(&_idle);
    }

    void draw(QCPPainter* painter) const override {
        if (painter && painter->isActive()) painter->drawImage(0, 0, _image);
    }

    // The library clears every buffer to transparent; the bottom one takes the background.
    void clear(const QColor&) override {
        if (_plot->drawing_left_to_paint()) return;
        const std::optional<QColor> background = _plot->opaque_background();
        const QImage::Format format = background ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        if (_image.format() != format) allocate(format);
        if (background)
            fill_around(_image, _plot->covered_by_axis_rect(), *background);  // the data area fills itself
        else
            _image.fill(Qt::transparent);
    }

  protected:
    void reallocateBuffer() override {
        setInvalidated();
        allocate(QImage::Format_RGB32);
        clear(Qt::transparent);
        if (opaque()) _image.fill(*_plot->opaque_background());  // whole until a replot draws the data area
    }

  private:
    void allocate(QImage::Format format) {
        _image = QImage(mSize * mDevicePixelRatio, format);
        _image.setDevicePixelRatio(mDevicePixelRatio);
    }

    const PlotWidget* _plot;
    QImage _image;
    QImage _idle;
};

PlotWidget::PlotWidget() {
    // Layers that share the bottom buffer find this one in place of the library's own.
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new OpaquePaintBuffer(this, viewport().size(), bufferDevicePixelRatio())));
    // The first slot of the signal: the layers are visible again before anyone else hears of it.
    connect(this, &QCustomPlot::afterReplot, this, [this] { show_layers(); });
}

bool PlotWidget::can_paint_directly() const {
    // A layer of its own buffer would be drawn over the others at the replot, out of order.
    return opaque_background() && qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF()) &&
           std::all_of(mLayers.begin(), mLayers.end(),
                       [](const QCPLayer* layer) { return layer->mode() == QCPLayer::lmLogical; });
}

void PlotWidget::updateLayout() {
    QCustomPlot::updateLayout();
    if (!mReplotting || drawing_left_to_paint()) return;
    _direct = can_paint_directly();
    if (_direct) hide_layers();
}

void PlotWidget::hide_layers() {
    for (QCPLayer* layer : mLayers) {
        _visible_layers.push_back(layer->visible());
        layer->setVisible(false);
    }
}

void PlotWidget::show_layers() {
    for (qsizetype i = 0; i < mLayers.size() && i < static_cast<qsizetype>(_visible_layers.size()); ++i)
        mLayers[i]->setVisible(_visible_layers[static_cast<std::size_t>(i)]);
    _visible_layers.clear();
}

// What a replot draws into the buffer and the paint copies, drawn in the window itself.
void PlotWidget::paint_layers(QCPPainter& painter) {
    const QRegion around = QRegion(viewport()) - covered_by_axis_rect();  // the data area fills itself
    for (const QRect& rect : around) painter.fillRect(rect, mBackgroundBrush);
    drawBackground(&painter);
    for (QCPLayer* layer : mLayers) (layer->*LayerDraw::member)(&painter);
}

void PlotWidget::paintEvent(QPaintEvent* event) {
    if (_direct && qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF())) {
        show_layers();  // a replot that repaints at once paints before it ends
        QCPPainter painter(this);
        if (painter.isActive()) paint_layers(painter);
        return;
    }
    const auto* bottom =
        mPaintBuffers.isEmpty() ? nullptr : dynamic_cast<const OpaquePaintBuffer*>(mPaintBuffers.front().data());
    // The library's own paint fills the background first and handles a changed pixel ratio.
    if (!bottom || !bottom->opaque() || !qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF())) {
        QCustomPlot::paintEvent(event);
        return;
    }
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers) buffer->draw(&painter);
}

}  // namespace

QCustomPlot* new_plot_widget() {
    auto* plot = new PlotWidget;
    plot->setMinimumSize(PANE_MIN_SIZE_PX, PANE_MIN_SIZE_PX);
    plot->setPlottingHint(QCP::phImmediateRefresh, false);
    // The plot fills its whole area with its background: what lies behind it need not be painted.
    plot->setAttribute(Qt::WA_OpaquePaintEvent);
    plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    for (QCPAxis* axis : plot->axisRect()->axes()) use_caching_axis_painter(axis);
    return plot;
}

}  // namespace tavrel
