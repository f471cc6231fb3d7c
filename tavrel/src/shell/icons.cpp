/*
 * Builds the icons from files in the icons folder. Each named function passes a file name to
 * _svg_icon or _png_icon, which adds the folder path and leaves the rendering to svg_icon_file or
 * png_icon_file. The icons folder is looked up again on each call, so callers that need an icon
 * often should keep it.
 */
#include "shell/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "shell/resource_folders.h"

namespace tavrel {

// One parsed renderer draws both sizes: 32 gives pixmaps of 32 and 64 pixels. The larger one lets
// QIcon serve bigger requests or high-density screens without enlarging the small one.
QIcon svg_icon_file(const QString& path, int size) {
    QSvgRenderer renderer(path);
    QIcon icon;
    for (const int side : {size, 2 * size}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        // The painter lives only in this block, so painting has ended before the pixmap is added
        // to the icon.
        if (renderer.isValid()) {
            QPainter painter(&pixmap);
            renderer.render(&painter, QRectF(0, 0, side, side));
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon png_icon_file(const QString& path) {
    const QPixmap source(path);
    QIcon icon;
    if (source.isNull()) return icon;
    for (const int side : PNG_ICON_SIZES) {
        // Proportions are kept, so a 200 x 100 source gives 64 x 32 for the side 64. Sides larger
        // than the source are scaled up.
        icon.addPixmap(source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return icon;
}

QIcon _svg_icon(const QString& name, int size) {
    return svg_icon_file(ResourceFolders::found().icons() + "/" + name, size);
}

QIcon _png_icon(const QString& name) {
    return png_icon_file(ResourceFolders::found().icons() + "/" + name);
}

// The one icon here made from a PNG, and so the one that is empty and not transparent when its
// file does not load.
QIcon app_icon() {
    return _png_icon("icone-Tavrel.png");
}
QIcon open_file_icon() {
    return _svg_icon("open.svg");
}
QIcon summarize_icon() {
    return _svg_icon("summarize.svg");
}
QIcon clear_icon() {
    return _svg_icon("clear.svg");
}
QIcon help_icon() {
    return _svg_icon("help.svg");
}
QIcon exit_icon() {
    // Passing ICON_SIZE renders at 96 and 192 pixels; the functions that leave the size out get 32
    // and 64.
    return _svg_icon("exit.svg", ICON_SIZE);
}
QIcon signal_mode_toggle_icon() {
    return _svg_icon("signal-mode-toggle.svg", ICON_SIZE);
}
QIcon signal_name_toggle_icon() {
    return _svg_icon("signal-name-toggle.svg", ICON_SIZE);
}
QIcon plot_window_mode_toggle_icon() {
    return _svg_icon("plot-window-mode-toggle.svg", ICON_SIZE);
}
QIcon time_sample_toggle_icon() {
    return _svg_icon("tavrel-time_sample.svg", ICON_SIZE);
}
QIcon dft_display_toggle_icon() {
    return _svg_icon("dft-display-toggle.svg", ICON_SIZE);
}
QIcon dft_frequency_axis_selector_icon() {
    return _svg_icon("dft-frequency-axis-selector.svg", ICON_SIZE);
}
QIcon autocorrelation_autocovariance_toggle_icon() {
    return _svg_icon("tavrel-autocorrelation-autocovariance-toggle.svg", ICON_SIZE);
}
QIcon save_plot_icon() {
    return _svg_icon("tavrel-save-plot-camera.svg", ICON_SIZE);
}
QIcon zoom_toggle_icon() {
    return _svg_icon("zoom-toggle-icon.svg", ICON_SIZE);
}
QIcon system_configuration_icon() {
    return _svg_icon("system-configuration.svg");
}
QIcon app_parameters_icon() {
    return _svg_icon("app-parameters-window.svg");
}
QIcon app_color_configuration_icon() {
    return _svg_icon("app-color-configuration-window.svg");
}

}  // namespace tavrel
