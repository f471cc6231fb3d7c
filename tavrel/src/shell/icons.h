#pragma once
// Icons of the actions and windows, each loaded from its file in resources/icons. Nothing is
// cached: every call reads and renders its file again.

#include <QIcon>
#include <QString>
#include <array>

namespace tavrel {

inline constexpr int ICON_SIZE = 96;
inline constexpr int TOOLBAR_ICON_SIZE = 48;
inline constexpr int DEFAULT_SVG_ICON_SIZE = 32;
inline constexpr std::array<int, 7> PNG_ICON_SIZES = {16, 24, 32, 48, 64, 128, 256};

/// The SVG at path rendered into a transparent square of size and of twice size. A missing or
/// unreadable file gives two fully transparent pixmaps.
QIcon svg_icon_file(const QString& path, int size = DEFAULT_SVG_ICON_SIZE);
/// The picture at path scaled smoothly into each square of PNG_ICON_SIZES, keeping its
/// proportions; an empty icon when it does not load.
QIcon png_icon_file(const QString& path);

/// The loaders by file name in the icons folder.
QIcon _svg_icon(const QString& name, int size = DEFAULT_SVG_ICON_SIZE);
QIcon _png_icon(const QString& name);

QIcon app_icon();
QIcon open_file_icon();
QIcon summarize_icon();
QIcon clear_icon();
QIcon help_icon();
QIcon exit_icon();
QIcon signal_mode_toggle_icon();
QIcon signal_name_toggle_icon();
QIcon plot_window_mode_toggle_icon();
QIcon time_sample_toggle_icon();
QIcon dft_display_toggle_icon();
QIcon dft_frequency_axis_selector_icon();
QIcon autocorrelation_autocovariance_toggle_icon();
QIcon save_plot_icon();
QIcon zoom_toggle_icon();
QIcon system_configuration_icon();
QIcon app_parameters_icon();
QIcon app_color_configuration_icon();

}  // namespace tavrel
