#pragma once
// The view box of a plot window's plot: it turns left-button drags inside the plot into drag
// events for the window that owns it (moving the time window, or selecting a zoom span), and
// leaves every other drag to the plot's own handling.

#include <QObject>
#include <QPointF>

class QCustomPlot;

namespace tavrel {

class TimeShiftViewBox;

/// One event of a left-button drag: its start (first move), each move, and its finish.
struct ViewBoxDrag {
    bool is_start = false;
    bool is_finish = false;
    QPointF button_down_pos;  // scene (plot widget) position where the button went down
    QPointF pos;              // current scene position
    bool accepted = false;

    void accept() noexcept { accepted = true; }
};

/// What a window that owns view boxes provides to them.
class TimeShiftOwner {
  public:
    virtual ~TimeShiftOwner() = default;
    virtual bool zoom_armed() const = 0;
    virtual void _drag_time_window(ViewBoxDrag& event, TimeShiftViewBox& view_box) = 0;
    virtual void _drag_zoom_select(ViewBoxDrag& event, TimeShiftViewBox& view_box) = 0;
};

class TimeShiftViewBox : public QObject {
    Q_OBJECT
  public:
    /// Watches the plot's mouse events; owned by the plot.
    explicit TimeShiftViewBox(QCustomPlot* plot);

    /// The window that receives left drags; none until set.
    TimeShiftOwner* time_window = nullptr;

    QCustomPlot* plot() const noexcept { return _plot; }
    /// A scene position in pixels from the top-left corner of the data area.
    QPointF map_to_view(const QPointF& scene_pos) const;
    /// A scene position in axis coordinates (x, y).
    QPointF map_to_axis(const QPointF& scene_pos) const;
    /// Width of the data area in pixels.
    double width_px() const;
    void set_cursor(Qt::CursorShape shape);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool on_y_axis(const QPointF& scene_pos) const;
    bool deliver(ViewBoxDrag& drag);

    QCustomPlot* _plot;
    bool _tracking = false;  // a left press is routed to the owner
    bool _dragging = false;  // the press has moved: a drag is under way
    QPointF _button_down_pos;
};

/// The samples a drag moves a window of window_length samples by: the pointer's travel in view
/// units spread over the box's width, against the drag's direction (0 for a box without width).
long long drag_sample_shift(const ViewBoxDrag& event, const TimeShiftViewBox& view_box, long long window_length);

}  // namespace tavrel
