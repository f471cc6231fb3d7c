#pragma once
// The small widgets every plot-window toolbar is made of, built the same way in each window.

#include <QString>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QToolButton;
class QWidget;

namespace tavrel {

/// A label that keeps its text width and never stretches.
QLabel* make_toolbar_label(const QString& text);
QToolButton* make_toolbar_button(const QString& text, const QString& tip, bool checkable = false);
/// A button of the icon group, with the pointing hand. Until its icon ships it shows a short text.
QToolButton* make_icon_button(const char* object_name, const QString& placeholder_text, const QString& tip,
                              bool checkable);
/// An integer box whose out-of-range text is clamped to the nearest bound.
QSpinBox* make_int_box(int lo, int hi, int value, const QString& suffix, const QString& tip);
/// A "value min" / "value max" box: six decimals, ±1e18, disabled until the manual range is on.
QDoubleSpinBox* make_value_box();

/// The "+" and "-" buttons stacked beside the Gain label and its percent box.
struct GainCluster {
    QWidget* widget = nullptr;
    QToolButton* plus = nullptr;
    QToolButton* minus = nullptr;
    QSpinBox* gain = nullptr;
};

GainCluster make_gain_cluster(int gain_percent);

}  // namespace tavrel
