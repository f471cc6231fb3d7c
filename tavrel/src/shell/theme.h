#pragma once
// The application's dark theme: Fusion, one font, a palette and a style sheet made from the
// colour roles. Applying it repolishes every open widget, so open windows change at once.

#include <QFont>
#include <QPalette>
#include <QString>

#include "config/theme_colors.h"

class QApplication;

namespace tavrel {

/// The font the theme asks for, in points. Where that family is missing (as on Debian), Qt
/// takes THEME_FALLBACK_FAMILY at the same size, so every machine renders alike.
inline constexpr const char* THEME_FONT_FAMILY = "Segoe UI";
inline constexpr const char* THEME_FALLBACK_FAMILY = "DejaVu Sans";
inline constexpr int THEME_FONT_POINTS = 10;

/// The style-sheet template, written with the default role colours.
QString app_style_sheet_template();

/// The template with each role's default colour replaced by that role's colour in colors (a
/// merged map). A colour equal to another role's default is never replaced a second time.
QString theme_style_sheet(const ColorMap& colors);

/// The application palette for colors (a merged map).
QPalette theme_palette(const ColorMap& colors);

/// The application font: the theme family, falling back to a packaged sans-serif.
QFont theme_font();

/// Makes merge_colors(colors) the current map and sets style, font, palette and style sheet.
void apply_theme(QApplication& app, const ColorMap& colors = {});

}  // namespace tavrel
