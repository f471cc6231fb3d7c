// The frameless main window: its title bar, dragging, edge resizing, the height lock and the
// compact width, and how it looks with the default theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "app/main_window.h"
#include "app_look_guard.h"
#include "shell/theme.h"
#include "shell/title_bar.h"
#include "shell/window_frame.h"

namespace tavrel {
namespace {

TEST(WindowFrameRules, EdgeBands) {
    struct Case {
        int x, width;
        ResizeEdge expected;
    };
    // The left band is x = 0 to 6 and the right band starts at width − 6, so 794 is the first
    // right pixel of 800. In a window 13 wide, x = 7 is already in the right band; at width 12, x
    // = 6 lies in both and the left one wins.
    const Case cases[] = {
        {0, 800, ResizeEdge::Left},   {6, 800, ResizeEdge::Left},    {7, 800, ResizeEdge::None},
        {793, 800, ResizeEdge::None}, {794, 800, ResizeEdge::Right}, {799, 800, ResizeEdge::Right},
        {7, 14, ResizeEdge::None},    {7, 13, ResizeEdge::Right},    {6, 12, ResizeEdge::Left},
    };
    for (const Case& c : cases) EXPECT_EQ(edge_at(c.x, c.width), c.expected) << c.x << " in " << c.width;
}

TEST(WindowFrameRules, ResizedGeometry) {
    // Covers x = 100 up to 900. Dragging one edge must leave the opposite one where it is, and y
    // and the height never change.
    const QRect start(100, 50, 800, 90);
    struct Case {
        ResizeEdge edge;
        int dx;
        QRect expected;
    };
    const Case cases[] = {
        {ResizeEdge::Right, 120, QRect(100, 50, 920, 90)},
        {ResizeEdge::Right, -150, QRect(100, 50, 650, 90)},
        {ResizeEdge::Right, -5000, QRect(100, 50, 600, 90)},
        {ResizeEdge::Left, -120, QRect(-20, 50, 920, 90)},
        {ResizeEdge::Left, 150, QRect(250, 50, 650, 90)},
        {ResizeEdge::Left, 5000, QRect(300, 50, 600, 90)},  // the right edge stays at 900
        {ResizeEdge::None, 300, start},
    };
    // 600 is the minimum width. Dragging the left edge by 5000 would leave no width, so x stops at
    // 900 − 600 = 300.
    for (const Case& c : cases) EXPECT_EQ(resized_geometry(c.edge, start, c.dx, 600), c.expected) << c.dx;
}

TEST(WindowFrameRules, HeightLockAndWindowSystems) {
    // The height is the header plus the toolbar, with the toolbar counted as at least 48: 60 + 30
    // becomes 60 + 48 = 108, while 60 + 52 stays 112.
    EXPECT_EQ(locked_height(60, 30), 108);
    EXPECT_EQ(locked_height(60, 52), 112);
    EXPECT_EQ(locked_height(0, 48), 48);
    // Showing widens a narrow window to the compact width but leaves a wider one alone.
    EXPECT_EQ(shown_width(650, 1920), COMPACT_WIDTH);
    EXPECT_EQ(shown_width(900, 1920), 900);
    EXPECT_EQ(shown_width(620, 700), 700);  // a screen narrower than the compact width
    for (const char* name : {"xcb", "offscreen", "windows", "cocoa"}) EXPECT_TRUE(client_places_windows(QString(name)));
    // Under Wayland a client cannot set the position of its own top-level windows, so moving has
    // to be left to the compositor.
    for (const char* name : {"wayland", "wayland-egl"}) EXPECT_FALSE(client_places_windows(QString(name)));
}

// Delivers the event straight to target, without the window system or a real pointer. button is
// the one that changed and held is the state after the event, so a press includes its button and a
// release does not. The global position is worked out from where target is now.
void send_mouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A drag on target from local by offset, with the left button.
void drag(QWidget* target, QPoint local, QPoint offset) {
    send_mouse(target, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    // The move's global position is offset from the press, whatever the window did meanwhile.
    const QPoint global = target->mapToGlobal(local) + offset;
    QMouseEvent move(QEvent::MouseMove, QPointF(target->mapFromGlobal(global)), QPointF(target->mapFromGlobal(global)),
                     QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // The window may have moved under the pointer, so the release point is mapped back from the
    // fixed global position and not reused from the press.
    send_mouse(target, QEvent::MouseButtonRelease, target->mapFromGlobal(global), Qt::LeftButton, Qt::NoButton);
}

class FrameTest : public ::testing::Test {
  protected:
    // The window is shown before it is resized, because showing can change the width. 900 is above
    // the compact width and leaves room to shrink, and the locked height is passed on unchanged.
    void SetUp() override {
        window.move(200, 100);
        window.show();
        window.resize(900, window.height());
    }
    MainWindow window;
};

TEST_F(FrameTest, IsFramelessWithMouseTracking) {
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.hasMouseTracking());
    EXPECT_EQ(window.minimumWidth(), MINIMUM_WIDTH);
}

TEST_F(FrameTest, TitleBarWidgets) {
    TitleBar* bar = window.title_bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), "titleBar");
    EXPECT_EQ(bar->height(), 36);
    // The title bar sits inside the header widget that takes the place of the main window's menu
    // bar, and the menu bar itself is in there too.
    EXPECT_EQ(bar->parentWidget(), window.menuWidget());
    EXPECT_EQ(bar->icon_button()->objectName(), "titleAppIcon");
    EXPECT_EQ(bar->icon_button()->size(), QSize(28, 28));
    EXPECT_EQ(bar->icon_button()->iconSize(), QSize(24, 24));
    EXPECT_EQ(bar->icon_button()->toolTip(), "About Tavrel");
    EXPECT_EQ(bar->title_label()->objectName(), "titleLabel");
    // The label takes the spare width, which keeps the buttons at the right end.
    EXPECT_EQ(bar->title_label()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    struct Button {
        QPushButton* button;
        const char* name;
        QChar text;
        const char* tip;
    };
    // The texts are the mathematical minus and multiplication signs, not a hyphen and the letter
    // x.
    for (const Button& b : {Button{bar->minimize_button(), "titleMinButton", QChar(0x2212), "Minimize"},
                            Button{bar->close_button(), "titleCloseButton", QChar(0x00D7), "Close"}}) {
        EXPECT_EQ(b.button->objectName(), b.name);
        EXPECT_EQ(b.button->text(), QString(b.text));
        EXPECT_EQ(b.button->size(), QSize(36, 26));
        EXPECT_EQ(b.button->toolTip(), b.tip);
        EXPECT_EQ(b.button->cursor().shape(), Qt::PointingHandCursor);
    }
    // Left to right: icon, title, minimise, close.
    EXPECT_LT(bar->icon_button()->x(), bar->title_label()->x());
    EXPECT_LT(bar->title_label()->x(), bar->minimize_button()->x());
    EXPECT_LT(bar->minimize_button()->x(), bar->close_button()->x());
}

TEST_F(FrameTest, TitleFollowsTheWindowTitle) {
    window.setWindowTitle("Tavrel  \u2014  a.sig");
    EXPECT_EQ(window.title_bar()->title_label()->text(), "Tavrel  \u2014  a.sig");
}

TEST_F(FrameTest, MinimiseAndCloseButtons) {
    window.title_bar()->minimize_button()->click();
    EXPECT_TRUE(window.isMinimized());
    // Restores the window first, so that its disappearance below comes from the close button and
    // not from being minimised.
    window.showNormal();
    window.title_bar()->close_button()->click();
    EXPECT_FALSE(window.isVisible());
}

// A host that is not a MainWindow. The title bar cannot know this class, so it can reach
// show_app_identity only by name through the meta-object; that is why it needs Q_OBJECT and a
// slot, and why the moc output is included at the end.
class IdentityHost : public QWidget {
    Q_OBJECT
  public slots:
    void show_app_identity() { ++shown; }

  public:
    int shown = 0;
};

TEST(TitleBarIcon, AsksTheHostForItsIdentityWindowOrIsIgnored) {
    IdentityHost host;
    TitleBar bar(&host);
    bar.icon_button()->click();
    EXPECT_EQ(host.shown, 1);
    // A host without that slot: the click must do nothing, and the test passes if it returns
    // normally.
    QWidget plain;
    TitleBar plain_bar(&plain);
    plain_bar.icon_button()->click();  // no identity window: nothing happens
}

TEST_F(FrameTest, DraggingTheBarOrItsLabelMovesTheWindow) {
    for (QWidget* target :
         {static_cast<QWidget*>(window.title_bar()), static_cast<QWidget*>(window.title_bar()->title_label())}) {
        // Read again for each target, because the previous drag has already moved the window.
        const QPoint before = window.pos();
        drag(target, QPoint(20, 10), QPoint(30, 25));
        EXPECT_EQ(window.pos(), before + QPoint(30, 25)) << target->objectName().toStdString();
    }
    // After the release a move with the button held starts nothing.
    const QPoint before = window.pos();
    // The global position is well away from the last drag point, so a drag that was still active
    // would move the window visibly.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 10), QPointF(40, 10),
                     QPointF(window.title_bar()->mapToGlobal(QPoint(90, 90))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window.title_bar(), &move);
    EXPECT_EQ(window.pos(), before);
}

TEST_F(FrameTest, EdgeResizeAtTheBandBoundaryAndTheMinimumWidth) {
    // All expected rectangles below are derived from this one, even where the window was already
    // resized by an earlier drag.
    const QRect start = window.geometry();
    const int y = window.height() / 2;
    // x = 7 is outside the left band: nothing is resized.
    drag(&window, QPoint(7, y), QPoint(50, 0));
    EXPECT_EQ(window.geometry(), start);
    // x = 6 is inside: the left edge follows, the right edge stays.
    drag(&window, QPoint(6, y), QPoint(50, 0));
    // The window loses exactly what its left edge gains: 900 wide becomes 850, starting 50 further
    // right.
    EXPECT_EQ(window.geometry(), QRect(start.x() + 50, start.y(), start.width() - 50, start.height()));
    // Far to the right: stops at the minimum width, the right edge still in place.
    drag(&window, QPoint(3, y), QPoint(2000, 0));
    // QRect::right() is x + width − 1, so 1 is added to get the edge itself. With x = 200 and
    // width 900, right() is 1099 and the edge is at 1100.
    EXPECT_EQ(window.geometry(), QRect(start.right() + 1 - MINIMUM_WIDTH, start.y(), MINIMUM_WIDTH, start.height()));
    // The right edge dragged far to the left stops at the minimum too.
    window.setGeometry(start);
    // Two pixels from the right is inside the right band, and here the top left corner is the
    // point that must stay.
    drag(&window, QPoint(window.width() - 2, y), QPoint(-2000, 0));
    EXPECT_EQ(window.geometry(), QRect(start.topLeft(), QSize(MINIMUM_WIDTH, start.height())));
}

TEST_F(FrameTest, ResizeCursorFollowsThePointer) {
    const int y = window.height() / 2;
    // A plain hover move without a button: the cursor has to change before anything is pressed,
    // which is why the window tracks the mouse.
    send_mouse(&window, QEvent::MouseMove, QPoint(3, y), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::SizeHorCursor);
    send_mouse(&window, QEvent::MouseMove, QPoint(window.width() / 2, y), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);  // unset
    send_mouse(&window, QEvent::MouseMove, QPoint(window.width() - 1, y), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::SizeHorCursor);
}

// The side bands are covered by the toolbar's padding, which passes its presses and hover
// moves on to the window.
TEST_F(FrameTest, EdgesWorkThroughTheToolbar) {
    QToolBar* toolbar = window.toolbar();
    const int y = toolbar->height() / 2;
    // The band is measured in window coordinates, so x = 3 is mapped from the window into the
    // toolbar; the toolbar's own x could differ.
    const QPoint left = toolbar->mapFrom(&window, QPoint(3, toolbar->mapTo(&window, QPoint(0, y)).y()));
    send_mouse(toolbar, QEvent::MouseMove, left, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.cursor().shape(), Qt::SizeHorCursor);
    const QRect start = window.geometry();
    // The whole drag goes to the toolbar, so the press, move and release must all reach the window
    // for the left edge to follow.
    drag(toolbar, left, QPoint(40, 0));
    EXPECT_EQ(window.geometry(), QRect(start.x() + 40, start.y(), start.width() - 40, start.height()));
}

TEST_F(FrameTest, HeightIsLockedToHeaderAndToolbar) {
    // The same sum as locked_height, taken from the real size hints, with 48 as the least height
    // for the toolbar.
    const int expected = window.menuWidget()->sizeHint().height() + std::max(window.toolbar()->sizeHint().height(), 48);
    EXPECT_EQ(window.height(), expected);
    EXPECT_EQ(window.minimumHeight(), expected);
    EXPECT_EQ(window.maximumHeight(), expected);
    // Minimum and maximum height are equal, so asking for 200 more changes nothing.
    window.resize(window.width(), expected + 200);
    EXPECT_EQ(window.height(), expected);
}

TEST_F(FrameTest, ShowingBringsTheWidthUpToTheCompactWidth) {
    struct Case {
        int width, after_show;
    };
    // The two narrow widths are raised on showing. 900 is already wide enough and must not be
    // reduced.
    for (const Case c : {Case{650, COMPACT_WIDTH}, Case{600, COMPACT_WIDTH}, Case{900, 900}}) {
        // Hidden first, because the width is corrected on showing and not on every resize.
        window.hide();
        window.resize(c.width, window.height());
        EXPECT_EQ(window.width(), c.width);  // between shows the window may be narrower
        window.show();
        EXPECT_EQ(window.width(), c.after_show) << c.width;
    }
}

// Nothing of the toolbar may fall into its overflow menu at the compact width, where a shown
// window starts.
TEST_F(FrameTest, EveryToolbarActionShowsAtTheCompactWidth) {
    window.resize(COMPACT_WIDTH, window.height());
    // Lets the toolbar lay itself out at the new width. Until then the items still have their old
    // places.
    QApplication::processEvents();
    QToolBar* toolbar = window.toolbar();
    for (QAction* action : toolbar->actions()) {
        QWidget* item = toolbar->widgetForAction(action);
        ASSERT_NE(item, nullptr);
        const auto* button = qobject_cast<QPushButton*>(item);
        // An action that only wraps a button may have no text of its own, so the button's text
        // names the item in a failure message.
        const QString name = button ? button->text() : action->text();
        EXPECT_TRUE(item->isVisible()) << name.toStdString();
        // Being visible is not enough: an item cut off at the edge would pass that check, so its
        // whole rectangle must lie inside the toolbar.
        EXPECT_TRUE(toolbar->contentsRect().contains(item->geometry())) << name.toStdString();
    }
}

TEST(MainWindowLook, DefaultThemeColoursTitleBarToolbarLineAndMenuBar) {
    testing::AppLookGuard look;
    // The theme applies to the whole application, so look is created before it. The inner block
    // destroys the window while look still exists.
    apply_theme(*qApp);
    {
        MainWindow window;
        window.show();
        const QImage image = window.grab().toImage();
        // Maps a point of the child into the window and reads that pixel of the grabbed image.
        // Widget coordinates serve as image pixels, which holds at a device pixel ratio of 1.
        const auto at = [&](QWidget* child, QPoint p) { return image.pixelColor(child->mapTo(&window, p)); };
        TitleBar* bar = window.title_bar();
        QLabel* label = bar->title_label();
        // The bar's background, beside the title text (the label is transparent).
        EXPECT_EQ(at(label, QPoint(label->width() - 3, 3)), QColor("#15202c"));
        EXPECT_EQ(at(bar, QPoint(3, 2)), QColor("#15202c"));
        QToolBar* toolbar = window.toolbar();
        // The accent line fills the bottom two pixel rows of the toolbar, so both are read.
        EXPECT_EQ(at(toolbar, QPoint(toolbar->width() / 2, toolbar->height() - 1)), QColor("#1aa3c4"));
        EXPECT_EQ(at(toolbar, QPoint(toolbar->width() / 2, toolbar->height() - 2)), QColor("#1aa3c4"));
        // Close to the right edge and the top, to meet the toolbar's background and not a button.
        EXPECT_EQ(at(toolbar, QPoint(toolbar->width() - 4, 2)), QColor("#223044"));
        QMenuBar* menu_bar = window.menuWidget()->findChild<QMenuBar*>();
        ASSERT_NE(menu_bar, nullptr);
        // Four pixels from the right end, beyond the menu titles, so that only the background is
        // read.
        EXPECT_EQ(at(menu_bar, QPoint(menu_bar->width() - 4, menu_bar->height() / 2)), QColor("#1e2b3c"));
    }
}

}  // namespace
}  // namespace tavrel

#include "gui_window_frame_test.moc"
