#pragma once
// What every plot window does when it closes: bring the main window back to the front.

class QWidget;

namespace tavrel {

/// Shows, raises and activates the parent, or, without one, the application's first top-level
/// main window (the ConfigHost); nothing when there is none.
void raise_main_window(QWidget* parent);

}  // namespace tavrel
