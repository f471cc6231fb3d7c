#pragma once
// Saving a plot window as an SVG, PNG or JPG image: the paper colours, the image writer, the
// suggested name and folder, and the flow the save button runs.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "signals/plot_channels.h"

class QCustomPlot;
class QMainWindow;
class QWidget;

namespace tavrel {

inline const QColor _EXPORT_BG{0xff, 0xff, 0xff};
inline const QColor _EXPORT_FG{0x1a, 0x23, 0x30};
inline const QColor _EXPORT_LEGEND{0x00, 0x00, 0x00};
inline const QColor _LIVE_BG{0x1a, 0x23, 0x30};
inline const QColor _LIVE_FG{0xe7, 0xee, 0xf5};
inline const QColor _LIVE_LEGEND{0xe7, 0xee, 0xf5};

/// Paints the plots (and host, when given) with the export colours, or with the live ones.
void apply_export_paper(const std::vector<QCustomPlot*>& plots, QWidget* host, bool enabled);

/// Renders widget into path in the format (SVG, PNG or JPG), through the one output helper, so a
/// failure leaves no partial image; throws std::runtime_error "Could not write {path}".
void save_widget_image(QWidget* widget, const QString& path, const QString& format);

/// "{file stem}_{channel}_{kind}" for one channel, else "tavrel_{kind}", in a file-safe form.
QString suggested_plot_name(const std::vector<PlotChannel>& channels, const QString& kind);

/// The configured images folder, resolved (it, else the application folder, else home).
QString export_start_dir(QWidget* window, const std::vector<PlotChannel>& channels);
/// Records path's folder as the main window's last export folder.
void remember_export_dir(QWidget* window, const QString& path);

/// The chosen path with the format's extension unless it already ends in an image extension.
QString path_with_image_extension(const QString& path, const QString& format);

/// Asks, chooses a file, renders the window's central widget on white paper and restores the
/// live colours (then runs redraw); the saved path, or nothing when nothing was saved.
std::optional<QString> prompt_and_save_plot(QMainWindow* window, const std::vector<QCustomPlot*>& plots,
                                            const std::vector<PlotChannel>& channels, const QString& format,
                                            const QString& kind, const std::function<void()>& redraw = {});

}  // namespace tavrel
