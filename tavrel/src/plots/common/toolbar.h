#pragma once
// The small widgets every plot-window toolbar is made of, built the same way in each window.

#include <QIcon>
#include <QString>
#include <functional>

class QDoubleSpinBox;
class QLabel;
class QMainWindow;
class QSpinBox;
class QToolBar;
class QToolButton;
class QWidget;

namespace tavrel {

class FormatTumbler;

/// The window's fixed "Plot controls" toolbar, added to it.
QToolBar* add_plot_toolbar(QMainWindow* window);
/// A stretch that pushes what follows to the toolbar's right end.
void add_toolbar_spacer(QToolBar* bar);

/// A label that keeps its text width and never stretches.
QLabel* make_toolbar_label(const QString& text);
QToolButton* make_toolbar_button(const QString& text, const QString& tip, bool checkable = false);
/// A button of the icon group, with the pointing hand, showing icon at the toolbar icon size.
QToolButton* make_icon_button(const char* object_name, const QIcon& icon, const QString& tip, bool checkable);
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

/// Sets a value box from code, with its signals blocked so that no handler runs.
void set_quietly(QDoubleSpinBox* box, double value);

/// The end of every plot toolbar: the save cluster, whose button runs on_save, and the exit
/// button, which the window connects.
struct ToolbarTail {
    FormatTumbler* format_tumbler = nullptr;
    QToolButton* exit = nullptr;
};
ToolbarTail add_toolbar_tail(QToolBar* bar, std::function<void()> on_save);

}  // namespace tavrel
