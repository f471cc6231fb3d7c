/*
 * Supplies the colour widgets and the style texts behind them. Style sheets take their background
 * from color_name and their text colour from contrast_text_color, so buttons and chips on the same
 * colour look alike.
 */
#include "config/color_chips.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>

namespace tavrel {

ColorChooser default_color_chooser() {
    return [](QWidget* parent, const QColor& initial, const QString& title) {
        return QColorDialog::getColor(initial, parent, title);
    };
}

QString color_name(const QString& color) {
    // "Red" becomes "#ff0000".
    const QColor parsed(color);
    return parsed.isValid() ? parsed.name() : color;
}

QString contrast_text_color(const QString& color) {
    // HSL lightness is the mean of the largest and smallest component: "#f0c14a" gives (240 + 74)
    // / 2 = 157 and dark text, "#577590" gives 115 and light text.
    return QColor(color).lightness() > 140 ? CONTRAST_DARK_TEXT : CONTRAST_LIGHT_TEXT;
}

QString swatch_style(const QString& color, int font_weight) {
    return QString("QPushButton { background-color: %1; color: %2; font-weight: %3; border: %4; }")
        .arg(color_name(color), contrast_text_color(color))
        .arg(font_weight)
        .arg(CHIP_BORDER);
}

QString _on_off(bool flag) {
    return flag ? "On" : "Off";
}

QLabel* _color_chip(const QString& color, const QString& label) {
    auto* chip = new QLabel(label);
    chip->setAlignment(Qt::AlignCenter);
    chip->setFixedSize(28, 20);
    chip->setStyleSheet(QString("QLabel { background-color: %1; color: %2; border: %3; border-radius: 3px; "
                                "font-size: 8pt; }")
                            .arg(color_name(color), contrast_text_color(color), CHIP_BORDER));
    chip->setToolTip(color_name(color));
    return chip;
}

// The layout makes the chip and the name children of the row, so deleting the row deletes both.
// The row itself has no parent until the caller places it.
QWidget* _color_row(const QString& color) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_color_chip(color));
    auto* name = new QLabel(color_name(color));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name);
    layout->addStretch(1);
    return row;
}

}  // namespace tavrel
