#pragma once
// Keeping a top-level window on its screen: no larger than the screen's available area, and
// inside it, whatever size its own rule asks for.

class QSize;
class QWidget;

namespace tavrel {

/// Resizes the top-level window to size, or to as much of it as its screen's available area
/// holds. A window not shown yet is centred on its parent's screen (or its own); a shown one
/// keeps its place, moved only as far as needed to stay on screen.
void resize_on_screen(QWidget* window, const QSize& size);

}  // namespace tavrel
