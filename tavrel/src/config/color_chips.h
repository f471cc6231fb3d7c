#pragma once
// The small coloured widgets of the configuration dialogs and the contrast rule they share:
// text on a light colour is dark, on a dark colour light, with one fixed border. These three
// colours do not follow the theme.

#include <QColor>
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace tavrel {

inline constexpr const char* CONTRAST_DARK_TEXT = "#062328";
inline constexpr const char* CONTRAST_LIGHT_TEXT = "#f4f8fb";
inline constexpr const char* CHIP_BORDER = "1px solid #4d6a84";

/// The colour dialog of the swatches and trace buttons: an invalid colour when cancelled.
/// Tests replace it.
using ColorChooser = std::function<QColor(QWidget* parent, const QColor& initial, const QString& title)>;
ColorChooser default_color_chooser();

/// "#" and six lower-case hexadecimal digits; a text that is no colour stays as given.
QString color_name(const QString& color);
/// The text colour the contrast rule gives on color: dark when its lightness is above 140.
QString contrast_text_color(const QString& color);
/// The style sheet of a coloured button: the colour as background, the contrast text colour,
/// the given font weight and the fixed border.
QString swatch_style(const QString& color, int font_weight);

QString _on_off(bool flag);
/// A 28 x 20 label on the colour, centred text, the colour's name as tool tip.
QLabel* _color_chip(const QString& color, const QString& label = {});
/// A chip with the colour's selectable name beside it.
QWidget* _color_row(const QString& color);

}  // namespace tavrel
