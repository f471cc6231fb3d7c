/*
 * Does the work of a window frame for a window that has none: size arithmetic in free functions,
 * and side-edge resizing in EdgeResizer. On Wayland a press is passed on through the QWindow;
 * elsewhere it records the edge, pointer and geometry, from which each move computes the new size
 * until release clears them.
 */
#include "shell/window_frame.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace tavrel {

ResizeEdge edge_at(int x, int width) {
    if (x <= RESIZE_MARGIN) return ResizeEdge::Left;
    if (x >= width - RESIZE_MARGIN) return ResizeEdge::Right;
    return ResizeEdge::None;
}

QRect resized_geometry(ResizeEdge edge, const QRect& start, int dx, int minimum_width) {
    QRect geometry = start;
    if (edge == ResizeEdge::Right) {
        geometry.setWidth(std::max(minimum_width, start.width() + dx));
    } else if (edge == ResizeEdge::Left) {
        const int width = std::max(minimum_width, start.width() - dx);
        // The left edge shifts by the width lost: x 100, width 400, dx 350 and a minimum of 200
        // give width 200 at x 300, so the right edge stays at 500.
        geometry = QRect(start.x() + (start.width() - width), start.y(), width, start.height());
    }
    return geometry;
}

int locked_height(int header_height, int toolbar_height) {
    return header_height + std::max(toolbar_height, MINIMUM_TOOLBAR_HEIGHT);
}

int shown_width(int width, int available_width) {
    // A width of 600 becomes 750 on a 1920-wide screen, but 700 on a 700-wide one.
    return std::max(width, std::min(COMPACT_WIDTH, available_width));
}

bool client_places_windows(QStringView platform_name) {
    return !platform_name.startsWith(u"wayland");
}

bool client_places_windows() {
    return client_places_windows(QGuiApplication::platformName());
}

bool start_system_move(QWidget& window) {
    if (client_places_windows()) return false;
    QWindow* handle = window.windowHandle();
    return handle && handle->startSystemMove();
}

bool EdgeResizer::press(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) return false;
    const ResizeEdge edge = edge_at(event.position().toPoint().x(), _window.width());
    if (edge == ResizeEdge::None) return false;
    if (!client_places_windows()) {
        QWindow* handle = _window.windowHandle();
        return handle && handle->startSystemResize(edge == ResizeEdge::Left ? Qt::LeftEdge : Qt::RightEdge);
    }
    // These stay fixed during the drag, so going past the minimum width and back returns to the
    // starting size.
    _resize_edge = edge;
    _resize_origin = event.globalPosition().toPoint();
    _resize_geom = _window.geometry();
    return true;
}

bool EdgeResizer::move(const QMouseEvent& event) {
    // The stored geometry doubles as the flag that a drag is running.
    if (_resize_geom) {
        const int dx = event.globalPosition().toPoint().x() - _resize_origin.x();
        _window.setGeometry(resized_geometry(_resize_edge, *_resize_geom, dx, _window.minimumWidth()));
        return true;
    }
    if (edge_at(event.position().toPoint().x(), _window.width()) != ResizeEdge::None)
        _window.setCursor(Qt::SizeHorCursor);
    else
        _window.unsetCursor();
    return false;
}

void EdgeResizer::release() {
    _resize_edge = ResizeEdge::None;
    _resize_geom.reset();
    _window.unsetCursor();
}

}  // namespace tavrel
