/*
 * Filters the plot's mouse events and turns left-button drags into ViewBoxDrag events for the
 * owner. A press only records its position and starts tracking; the first move opens the drag and
 * a release finishes it. Events of a tracked press are consumed, so the plot does not act on them
 * too. The owner can turn a drag into a sample count with drag_sample_shift.
 */
#include "plots/common/time_shift_view_box.h"

#include <QMouseEvent>

#include <qcustomplot.h>

#include "plots/common/plot_common.h"
#include "plots/samples/rounding.h"

namespace tavrel {

TimeShiftViewBox::TimeShiftViewBox(QCustomPlot* plot) : QObject(plot), _plot(plot) {
    plot->installEventFilter(this);
    set_cursor(Qt::OpenHandCursor);
}

QPointF TimeShiftViewBox::map_to_view(const QPointF& scene_pos) const {
    return scene_pos - _plot->axisRect()->rect().topLeft();
}

QPointF TimeShiftViewBox::map_to_axis(const QPointF& scene_pos) const {
    return {_plot->xAxis->pixelToCoord(scene_pos.x()), _plot->yAxis->pixelToCoord(scene_pos.y())};
}

double TimeShiftViewBox::width_px() const {
    return _plot->axisRect()->rect().width();
}

void TimeShiftViewBox::set_cursor(Qt::CursorShape shape) {
    _plot->setCursor(shape);
}

bool TimeShiftViewBox::on_y_axis(const QPointF& scene_pos) const {
    const QRect rect = _plot->axisRect()->rect();
    // Only x is tested, so the strips above and below the data area still count as inside.
    return scene_pos.x() < rect.left() || scene_pos.x() > rect.right();
}

bool TimeShiftViewBox::deliver(ViewBoxDrag& drag) {
    // Needs time_window set, which eventFilter checks first. The mode is asked at each event, so
    // arming the zoom mid-drag sends the rest of the drag to the other handler.
    if (time_window->zoom_armed())
        time_window->_drag_zoom_select(drag, *this);
    else
        time_window->_drag_time_window(drag, *this);
    return true;
}

bool TimeShiftViewBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _plot) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF pos = mouse->position();
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || !time_window || on_y_axis(pos)) return false;
        _tracking = true;
        _dragging = false;
        _button_down_pos = pos;
        return true;
    }
    if (!_tracking || !time_window) return false;
    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton)) return true;
        ViewBoxDrag drag{!_dragging, false, _button_down_pos, pos};
        _dragging = true;
        deliver(drag);
        if (drag.is_start) {  // the move that starts a drag is also its first move
            ViewBoxDrag move{false, false, _button_down_pos, pos};
            deliver(move);
        }
        return true;
    }
    // Another button's release is swallowed and the left drag goes on.
    if (mouse->button() != Qt::LeftButton) return true;
    _tracking = false;
    // A press released without a move delivers nothing, so a plain click does not reach the owner.
    if (_dragging) {
        _dragging = false;
        ViewBoxDrag finish{false, true, _button_down_pos, pos};
        deliver(finish);
    }
    return true;
}

long long drag_sample_shift(const ViewBoxDrag& event, const TimeShiftViewBox& view_box, long long window_length) {
    const double width = view_box.width_px();
    if (width <= 1.0) return 0;
    const double delta = view_box.map_to_view(event.pos).x() - view_box.map_to_view(event.button_down_pos).x();
    // N samples span N - 1 gaps across the width: dragging 100 px right in a 500 px box over 1001
    // samples gives -100 * 1000 / 500 = -200, an earlier window.
    return round_half_even(-delta * static_cast<double>(window_length - 1) / width);
}

}  // namespace tavrel
