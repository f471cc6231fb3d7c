#pragma once
// What the platform's window frame would give a frameless window: resizing by the left and
// right edges, and the rule that keeps the main window a strip of header and toolbar.

#include <QPoint>
#include <QRect>
#include <QStringView>
#include <optional>

class QMouseEvent;
class QWidget;

namespace tavrel {

inline constexpr int COMPACT_WIDTH = 750;  // the width a shown window is brought up to
inline constexpr int RESIZE_MARGIN = 6;    // the sensitive band at each side edge
inline constexpr int MINIMUM_TOOLBAR_HEIGHT = 48;

enum class ResizeEdge { None, Left, Right };

/// The edge under x (window coordinates) of a window width wide; the left edge wins a tie.
ResizeEdge edge_at(int x, int width);

/// start resized by dragging edge dx pixels, never narrower than minimum_width. Dragging the
/// left edge keeps the right edge in place, also when the minimum stops the drag.
QRect resized_geometry(ResizeEdge edge, const QRect& start, int dx, int minimum_width);

/// The fixed height of a window with this header and toolbar (size-hint heights).
int locked_height(int header_height, int toolbar_height);

/// The width a window width wide takes when shown: at least COMPACT_WIDTH, unless the screen's
/// available width is smaller (no window opens larger than its screen).
int shown_width(int width, int available_width);

/// Whether a window on this platform may place itself. Wayland keeps that to the compositor,
/// so there moves and resizes are handed to the window system instead.
bool client_places_windows(QStringView platform_name);
bool client_places_windows();

/// Hands a drag by the title bar to the window system; false where the client places itself.
bool start_system_move(QWidget& window);

/// The edge resizing of one frameless window, fed from its mouse handlers. Each handler
/// returns true when it took the event.
class EdgeResizer {
  public:
    explicit EdgeResizer(QWidget& window) : _window(window) {}

    bool press(const QMouseEvent& event);
    bool move(const QMouseEvent& event);
    void release();

  private:
    QWidget& _window;
    ResizeEdge _resize_edge = ResizeEdge::None;
    QPoint _resize_origin;
    std::optional<QRect> _resize_geom;
};

}  // namespace tavrel
