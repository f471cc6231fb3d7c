#include "plots/common/plot_widget.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcustomplot.h>

#include "kaldex/task_runner.h"
#include "plots/common/axis_painter.h"
#include "plots/common/plot_common.h"

namespace tavrel {
namespace {

class OpaquePaintBuffer;
class PlotWidget;

/// The plots one replot_together left to their paints: the first of them to paint paints them
/// all, side by side on the task runner, each into its own part of the window's image.
struct PaintGroup {
    std::vector<QPointer<PlotWidget>> plots;
};

/// Where a plot of a group paints in the window's image, and the part of it that shows.
struct GroupPart {
    PlotWidget* plot;
    QRect rect;      // image pixels
    QRegion region;  // plot pixels
};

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

    /// True when the last replot left the drawing to the paint event.
    bool paints_directly() const { return _direct; }
    void join(std::shared_ptr<PaintGroup> group) { _group = std::move(group); }

  protected:
    void updateLayout() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool can_paint_directly() const;
    void paint_layers(QCPPainter& painter);
    void hide_layers();
    void show_layers();
    bool paint_group(QCPPainter& painter, const QRegion& event_region);
    std::optional<GroupPart> group_part(QPoint window_in_image, const QImage& image);
    void paint_part(const GroupPart& part, const QImage& image);

    std::vector<bool> _visible_layers;  // the layers' own visibility while a replot skips drawing them
    bool _direct = false;               // the last replot left its drawing to the paint event
    std::shared_ptr<PaintGroup> _group;  // the group that paints this plot, until one of it paints
    QRegion _painted_by_group;           // what another plot's paint painted of this one since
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
    _group.reset();
    _painted_by_group = QRegion();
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

// The part of the window's image the plot paints in as one of a group, when the plot lies
// wholly inside it and shows; the window's top left lies at window_in_image.
std::optional<GroupPart> PlotWidget::group_part(QPoint window_in_image, const QImage& image) {
    if (!_direct || !isVisible() || testAttribute(Qt::WA_NativeWindow)) return std::nullopt;
    const QRect rect(mapTo(window(), QPoint(0, 0)) + window_in_image, size());
    const QRegion region = visibleRegion();
    if (!image.rect().contains(rect) || region.isEmpty()) return std::nullopt;
    return GroupPart{this, rect, region};
}

// Paints the plot into its part of the image, through an image of that part alone: each plot
// of a group has its own painter and touches only its own pixels.
void PlotWidget::paint_part(const GroupPart& part, const QImage& image) {
    const int pixel_bytes = image.depth() / 8;
    auto* first = const_cast<uchar*>(image.constBits()) + part.rect.y() * image.bytesPerLine() +
                  part.rect.x() * pixel_bytes;  // the window's own pixels, not a copy of them
    QImage view(first, part.rect.width(), part.rect.height(), image.bytesPerLine(), image.format());
    if (part.region != QRegion(rect())) view.paintEngine()->setSystemClip(part.region);
    QCPPainter painter(&view);
    if (painter.isActive()) paint_layers(painter);
}

// As the first of its group to paint: paints every plot of the group that can be, at once.
bool PlotWidget::paint_group(QCPPainter& painter, const QRegion& event_region) {
    const std::shared_ptr<PaintGroup> group = std::exchange(_group, nullptr);
    QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    QBackingStore* store = window()->backingStore();
    // Only the window's own image, in one pixel per unit, is shared this way: a grab or a
    // render paints each plot alone.
    if (!device || !store || store->paintDevice() != device || device->devType() != QInternal::Image) return false;
    const QImage& image = *static_cast<QImage*>(device);
    if (image.depth() != 32 || image.devicePixelRatio() != 1.0 || !qFuzzyCompare(devicePixelRatioF(), 1.0))
        return false;
    const QTransform& to_image = painter.deviceTransform();
    const QPoint window_in_image =
        QPoint(qRound(to_image.dx()), qRound(to_image.dy())) - mapTo(window(), QPoint(0, 0));
    const std::optional<GroupPart> own = group_part(window_in_image, image);
    // The others' update made them wholly dirty; this one's paint may be narrower (an expose).
    if (!own || !(own->region - event_region).isEmpty()) return false;
    std::vector<GroupPart> parts{*own};
    for (const QPointer<PlotWidget>& plot : group->plots) {
        if (!plot || plot == this || plot->_group != group || plot->window() != window()) continue;
        if (const std::optional<GroupPart> part = plot->group_part(window_in_image, image)) {
            parts.push_back(*part);
            plot->_group.reset();
            plot->_painted_by_group = part->region;
        }
    }
    for (const GroupPart& part : parts) part.plot->show_layers();
    kaldex::parallel_for(parts.size(), [&](std::size_t i) { parts[i].plot->paint_part(parts[i], image); });
    return true;
}

void PlotWidget::paintEvent(QPaintEvent* event) {
    if (_direct && qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF())) {
        show_layers();  // a replot that repaints at once paints before it ends
        // Painted already by the first of its group to paint, in this same repaint of the window.
        if (!_painted_by_group.isEmpty() && (event->region() - _painted_by_group).isEmpty()) {
            _painted_by_group = QRegion();
            return;
        }
        _painted_by_group = QRegion();
        QCPPainter painter(this);
        if (!painter.isActive()) return;
        if (!_group || !paint_group(painter, event->region())) paint_layers(painter);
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

// A plot's tick labels are cached as pixmaps, which only some platforms allow off the GUI thread;
// text and images are safe on every one.
bool pixmaps_work_off_the_gui_thread() {
    const QString platform = QGuiApplication::platformName();
    return platform == "xcb" || platform == "offscreen" || platform.startsWith("wayland");
}

}  // namespace

void replot_together(const std::vector<QCustomPlot*>& plots) {
    for (QCustomPlot* plot : plots) plot->replot(QCustomPlot::rpQueuedRefresh);
    auto group = std::make_shared<PaintGroup>();
    for (QCustomPlot* plot : plots)
        if (auto* ours = dynamic_cast<PlotWidget*>(plot); ours && ours->paints_directly()) group->plots.emplace_back(ours);
    if (group->plots.size() < 2 || !pixmaps_work_off_the_gui_thread()) return;
    for (const QPointer<PlotWidget>& plot : group->plots) plot->join(group);
}

FrameReplot::FrameReplot(QObject* owner, std::function<std::vector<QCustomPlot*>()> plots)
    : _timer(new QTimer(owner)) {
    _timer->setSingleShot(true);
    _timer->setInterval(0);
    QObject::connect(_timer, &QTimer::timeout, owner, [plots = std::move(plots)] { replot_together(plots()); });
}

void FrameReplot::request() {
    if (!_timer->isActive()) _timer->start();
}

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
