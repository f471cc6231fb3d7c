// The time-domain toolbar fits its window at the default 2200 px: no control goes into the
// toolbar's extension menu. The time–frequency toolbar, with its window menu and save cluster,
// needs about 2450 px at the default font: at 2200 px its last controls sit in the extension
// menu, and it fits once the window is that wide. No control is ever squeezed below the width
// its text needs.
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

void expect_every_action_shown(QMainWindow* window, int width = 2200) {
    ASSERT_EQ(window->width(), width);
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

TEST_F(ToolbarFitTimeFrequencyTest, EveryControlIsShownAtTheToolbarsWidthInEveryView) {
    constexpr int TOOLBAR_WIDTH = 2500;
    for (const ViewFlags view : {MAGNITUDE, PHASE, PERIODOGRAM, AUTOCORRELATION}) {
        open({channel_of("a", ramp(5000), 1000.0)}, view);
        show_and_lay_out();
        window->resize(TOOLBAR_WIDTH, window->height());
        QCoreApplication::processEvents();
        expect_every_action_shown(window, TOOLBAR_WIDTH);
        window->close();
    }
}

}  // namespace
}  // namespace tavrel::testing
