#pragma once
// The editor of the theme colours: one swatch per editable role on a working copy of the map,
// which the caller reads after OK.

#include <QDialog>
#include <QMap>

#include "config/color_chips.h"
#include "config/theme_colors.h"

class QPushButton;

namespace tavrel {

class SystemColorsDialog : public QDialog {
    Q_OBJECT
  public:
    SystemColorsDialog(QWidget* parent, const ColorMap& colors);

    /// A copy of the working map: all ten roles.
    ColorMap colors() const { return _colors; }
    QPushButton* swatch(const QString& role) const { return _swatches.value(role); }
    QPushButton* restore_defaults_button() const { return _restore; }
    void set_color_chooser(ColorChooser chooser) { _choose = std::move(chooser); }

  private:
    void _choose_color(const QString& role);
    void _restore_defaults();
    void _paint(const QString& role);

    ColorMap _colors;
    QMap<QString, QPushButton*> _swatches;
    QPushButton* _restore = nullptr;
    ColorChooser _choose = default_color_chooser();
};

}  // namespace tavrel
