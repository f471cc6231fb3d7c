#pragma once
// What the screenshot tools share: grabbing a window into a reduced PNG.

#include <QString>

class QPixmap;
class QWidget;

namespace tavrel::shots {

/// Shows the widget, lets it lay itself out and paint, and saves it no wider than max_width.
bool save_shot(QWidget* widget, const QString& path, int max_width = 900);
/// Writes a picture as PNG through the output helper; says on standard output what it wrote.
bool save_png(const QPixmap& picture, const QString& path);

/// The README's pictures: the example files opened into a main window and plotted.
/// Returns false when a picture could not be made.
bool example_shots(const QString& examples_folder, const QString& out_folder);

}  // namespace tavrel::shots
