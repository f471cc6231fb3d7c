// Both plot toolbars fit their window at the default 2200 px: no control goes into the
// toolbar's extension menu and none is squeezed below the width its text needs.
#include <QAction>
#include <QLabel>

#include "gui_time_frequency_support.h"

namespace tavrel::testing {
namespace {

int shown_text_width(const QWidget* widget) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    if (const auto* button = qobject_cast<const QToolButton*>(widget)) text = button->text();
    return widget->fontMetrics().horizontalAdvance(text);
}

void expect_every_action_shown(QMainWindow* window) {
    ASSERT_EQ(window->width(), 2200);
    auto* bar = window->findChild<QToolBar*>();
    for (QAction* action : bar->actions()) {
        if (!action->isVisible()) continue;  // the save cluster's slot, until image export lands
        QWidget* widget = bar->widgetForAction(action);
        ASSERT_NE(widget, nullptr);
        const QString name = widget->objectName() + " " + action->text() + " " + widget->toolTip();
        EXPECT_TRUE(widget->isVisible()) << name.toStdString();
        EXPECT_TRUE(bar->rect().contains(widget->geometry())) << name.toStdString();
        EXPECT_GE(widget->width(), widget->minimumWidth()) << name.toStdString();  // a box fits its text
        EXPECT_GE(widget->width(), shown_text_width(widget)) << name.toStdString();
    }
    EXPECT_FALSE(bar->findChild<QToolButton*>("qt_toolbar_ext_button")->isVisible());
}

class ToolbarFitTimeDomainTest : public TimeDomainTest {};

TEST_F(ToolbarFitTimeDomainTest, EveryControlIsShownAtTheDefaultWidth) {
    open({channel_of("a", ramp(5000), 1000.0), channel_of("b", ramp(5000), 1000.0)});
    show_and_lay_out();
    expect_every_action_shown(window);
}

class ToolbarFitTimeFrequencyTest : public TimeFrequencyTest {};

TEST_F(ToolbarFitTimeFrequencyTest, EveryControlIsShownAtTheDefaultWidthInEveryView) {
    for (const ViewFlags view : {MAGNITUDE, PHASE, PERIODOGRAM, AUTOCORRELATION}) {
        open({channel_of("a", ramp(5000), 1000.0)}, view);
        show_and_lay_out();
        expect_every_action_shown(window);
        window->close();
    }
}

}  // namespace
}  // namespace tavrel::testing
