#include "plots/common/toolbar.h"

#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <type_traits>
#include <utility>

#include "plots/export/save_cluster.h"
#include "shell/icons.h"

namespace tavrel {
namespace {

// The line edit's margin on each side of its text, and room for the cursor.
constexpr int TEXT_SLACK_PX = 6;

/// A spin box never narrower than the widest text it shows, measured in its own font and style,
/// so that neither a crowded toolbar nor the style sheet's padding and arrow buttons clip a
/// digit. An integer box fits the ends of its range; a value box, whose range (±1e18) is far wider
/// than any value it holds, fits its current value and widens with it. Fitted again whenever
/// the style sheet, the font or a value box's text changes.
template <class Box>
class FittedBox : public Box {
  public:
    FittedBox() {
        if constexpr (std::is_same_v<Box, QDoubleSpinBox>)
            QObject::connect(this, &Box::textChanged, this, [this] {
                this->setMinimumWidth(fitted_width());
                this->updateGeometry();
            });
    }

    // The toolbar lays its widgets out at their size hints: a value box's own hint measures its
    // ±1e18 range, far wider than any value it shows.
    QSize sizeHint() const override { return {fitted_width(), Box::sizeHint().height()}; }

  protected:
    bool event(QEvent* event) override {
        const bool handled = Box::event(event);
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::FontChange)
            this->setMinimumWidth(fitted_width());
        return handled;
    }

  private:
    std::array<decltype(std::declval<const Box&>().value()), 2> values_to_fit() const {
        if constexpr (std::is_same_v<Box, QDoubleSpinBox>)
            return {0.0, this->value()};
        else
            return {this->minimum(), this->maximum()};
    }
    QString widest_text() const {
        QString widest;
        for (const auto value : values_to_fit()) {
            const QString text = this->prefix() + this->textFromValue(value) + this->suffix();
            if (this->fontMetrics().horizontalAdvance(text) > this->fontMetrics().horizontalAdvance(widest))
                widest = text;
        }
        return widest;
    }
    int fitted_width() const {
        QStyleOptionSpinBox option;
        this->initStyleOption(&option);
        const QRect edit =
            this->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
        const int around_text = option.rect.width() - edit.width();  // frame, padding and arrow buttons
        return this->fontMetrics().horizontalAdvance(widest_text()) + TEXT_SLACK_PX + around_text;
    }
};

}  // namespace

QToolBar* add_plot_toolbar(QMainWindow* window) {
    auto* bar = new QToolBar("Plot controls", window);
    bar->setObjectName("plotToolbar");
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE));
    window->addToolBar(bar);
    return bar;
}

void add_toolbar_spacer(QToolBar* bar) {
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
}

QLabel* make_toolbar_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return label;
}

QToolButton* make_toolbar_button(const QString& text, const QString& tip, bool checkable) {
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(tip);
    button->setCheckable(checkable);
    return button;
}

QToolButton* make_icon_button(const char* object_name, const QIcon& icon, const QString& tip, bool checkable) {
    QToolButton* button = make_toolbar_button(QString(), tip, checkable);
    button->setObjectName(object_name);
    button->setIcon(icon);
    button->setIconSize(QSize(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QSpinBox* make_int_box(int lo, int hi, int value, const QString& suffix, const QString& tip) {
    auto* box = new FittedBox<QSpinBox>;
    box->setRange(lo, hi);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setToolTip(tip);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

QDoubleSpinBox* make_value_box() {
    auto* box = new FittedBox<QDoubleSpinBox>;
    box->setDecimals(6);
    box->setRange(-1e18, 1e18);
    box->setEnabled(false);
    return box;
}

GainCluster make_gain_cluster(int gain_percent) {
    GainCluster cluster;
    cluster.widget = new QWidget;
    cluster.widget->setObjectName("plotGainCluster");
    auto* row = new QHBoxLayout(cluster.widget);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(6);
    auto* stack = new QWidget;
    stack->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* buttons = new QVBoxLayout(stack);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    cluster.plus = make_toolbar_button("+", "Increase vertical dynamic range by the Gain percentage");
    cluster.minus = make_toolbar_button("-", "Decrease vertical dynamic range by the Gain percentage");
    cluster.plus->setObjectName("plotGainPlusButton");
    cluster.minus->setObjectName("plotGainMinusButton");
    for (QToolButton* button : {cluster.plus, cluster.minus}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    row->addWidget(stack);
    row->addWidget(make_toolbar_label("Gain"));
    cluster.gain =
        make_int_box(1, 1000, gain_percent, " %",
                     "Vertical range step as a percent of the signal's original dynamic range (default 20%)");
    row->addWidget(cluster.gain);
    return cluster;
}

void set_quietly(QDoubleSpinBox* box, double value) {
    const QSignalBlocker blocker(box);
    box->setValue(value);
}

ToolbarTail add_toolbar_tail(QToolBar* bar, std::function<void()> on_save) {
    ToolbarTail tail;
    const SaveCluster cluster = make_save_cluster(bar, std::move(on_save));
    tail.format_tumbler = cluster.tumbler;
    bar->addWidget(cluster.widget);
    tail.exit = make_icon_button("plotExitButton", exit_icon(), "Close plot and return to Tavrel", false);
    bar->addWidget(tail.exit);
    return tail;
}

}  // namespace tavrel
