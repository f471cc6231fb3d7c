// Moving the time-domain window: N commits, halve/double, hops, stepping, sliding and dragging.
#include <QApplication>

#include <gmock/gmock.h>

#include "gui_time_domain_support.h"

namespace tavrel::testing {
namespace {

using ::testing::StartsWith;

TEST_F(TimeDomainTest, InitialNIsLimitedByTheLongestChannel) {
    open({channel_of("short", ramp(1000))});
    EXPECT_EQ(n_box()->value(), 1000);
    EXPECT_THAT(status(), StartsWith("Samples 0\u2013999 of 1000  |  N=1000"));
    open({channel_of("tiny", ramp(1))}, [](AppConfig& c) { c.n = 1; });
    EXPECT_EQ(n_box()->value(), 2);  // never below 2, even for a one-sample channel
}

TEST_F(TimeDomainTest, OnlyEnterCommitsTheTypedWindowLength) {
    open({channel_of("a", ramp(3000))});
    type_n("5000", false);
    EXPECT_EQ(n_box()->value(), 1024);
    EXPECT_NE(status().find("N=1024"), std::string::npos);

    type_n("5000", true);  // beyond the signal length: allowed
    EXPECT_EQ(n_box()->value(), 5000);
    EXPECT_THAT(status(), StartsWith("Samples 0\u20132999 of 3000  |  N=5000  |"));
    EXPECT_EQ(curves()[0]->x().size(), 3000u);
    EXPECT_DOUBLE_EQ(plots()[0]->xAxis->range().upper, 4999.0);

    // The arrows alone change only the candidate; leaving the box puts N back.
    n_box()->setFocus();
    QTest::keyClick(n_box(), Qt::Key_Up);
    EXPECT_EQ(n_box()->value(), 5001);
    speed()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(n_box()->value(), 5000);

    type_n("abc", true);  // text that does not parse commits the previous value
    EXPECT_EQ(n_box()->value(), 5000);
    type_n("1", true);  // clamped by the box
    EXPECT_EQ(n_box()->value(), 2);
}

TEST_F(TimeDomainTest, HalveAndDoubleStopAtTheirLimits) {
    open({channel_of("a", ramp(100))});
    type_n("3", true);
    EXPECT_FALSE(halve()->isEnabled());
    doubler()->click();
    EXPECT_EQ(n_box()->value(), 6);
    EXPECT_TRUE(halve()->isEnabled());
    halve()->click();
    EXPECT_EQ(n_box()->value(), 3);
    EXPECT_FALSE(halve()->isEnabled());

    type_n("25000001", true);
    EXPECT_FALSE(doubler()->isEnabled());
    type_n("25000000", true);
    ASSERT_TRUE(doubler()->isEnabled());
    doubler()->click();
    EXPECT_EQ(n_box()->value(), 50'000'000);
    EXPECT_NE(status().find("N=50000000  |"), std::string::npos);
}

TEST_F(TimeDomainTest, SteppingMovesByTheHopAndStopsAtTheLastSample) {
    open({channel_of("a", ramp(1000)), channel_of("b", ramp(400))});
    advance()->setValue(50);  // hop 500
    EXPECT_NE(status().find("hop=500 (50% of N)"), std::string::npos);
    next()->click();
    EXPECT_THAT(status(), StartsWith("Samples 500\u2013999 of 10"));
    EXPECT_TRUE(curves()[1]->x().empty());  // the shorter channel has ended
    next()->click();
    EXPECT_THAT(status(), StartsWith("Samples 999\u2013999 of 10"));
    EXPECT_EQ(curves()[0]->x().size(), 1u);
    EXPECT_DOUBLE_EQ(plots()[0]->xAxis->range().lower, 999.0);
    EXPECT_DOUBLE_EQ(plots()[0]->xAxis->range().upper, 1998.0);  // N wide on the sample axis
    previous()->click();
    previous()->click();
    previous()->click();
    EXPECT_THAT(status(), StartsWith("Samples 0\u2013999 of 10"));
}

TEST_F(TimeDomainTest, SlidingAdvancesEachTickAndSwitchesItselfOffAtTheEnd) {
    open({channel_of("a", ramp(1000))}, [](AppConfig& c) { c.slide_hops_per_s = 16; });
    sliding()->click();
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 62);
    speed()->setValue(80);
    EXPECT_EQ(timer()->interval(), 12);
    EXPECT_FALSE(next()->isEnabled());
    EXPECT_FALSE(previous()->isEnabled());

    tick();
    EXPECT_THAT(status(), StartsWith("Samples 10"));
    int ticks = 1;
    while (sliding()->isChecked() && ticks < 1000) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 100 + 1);  // 99 hops of 10, one short hop onto 999, then the stop
    EXPECT_THAT(status(), StartsWith("Samples 999"));
    EXPECT_FALSE(timer()->isActive());
    EXPECT_TRUE(next()->isEnabled());
    EXPECT_TRUE(previous()->isEnabled());
}

TEST_F(TimeDomainTest, SlidingRunsOnTheRealTimer) {
    open({channel_of("a", ramp(300))}, [](AppConfig& c) {
        c.n = 100;
        c.advance_percent = 50;
        c.slide_hops_per_s = 200;
    });
    sliding()->click();
    for (int i = 0; i < 100 && sliding()->isChecked(); ++i) QTest::qWait(10);
    EXPECT_FALSE(sliding()->isChecked());
    EXPECT_THAT(status(), StartsWith("Samples 299"));
}

TEST_F(TimeDomainTest, DraggingMovesTheWindowByPixels) {
    open({channel_of("a", ramp(100000))}, [](AppConfig& c) {
        c.plot_width = 1000;
        c.plot_height = 400;
    });
    show_and_lay_out();
    type_n("1001", true);
    type_n("5000", false);
    QCustomPlot* plot = plots().front();
    const QRect area = plot->axisRect()->rect();
    sliding()->click();

    const QPoint from = area.center();
    const QPoint to = from - QPoint(100, 0);  // dragging left shows later samples
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, from - QPoint(50, 0));
    EXPECT_FALSE(sliding()->isChecked());  // a drag stops sliding
    EXPECT_EQ(plot->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    EXPECT_EQ(plot->cursor().shape(), Qt::OpenHandCursor);
    const long long expected = std::llround(100.0 * 1000.0 / area.width());
    EXPECT_EQ(shown_start(), expected);
    EXPECT_FALSE(sliding()->isChecked());

    // A drag that starts on the y axis is the plot's own (it pans y), not a move of the window.
    const QPoint on_axis(area.left() - 10, area.center().y());
    QTest::mousePress(plot, Qt::LeftButton, {}, on_axis);
    QTest::mouseMove(plot, on_axis + QPoint(-5, 40));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, on_axis + QPoint(-5, 40));
    EXPECT_EQ(shown_start(), expected);

    // Dragging right beyond the start clamps at sample 0.
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    QTest::mouseMove(plot, from + QPoint(400, 0));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, from + QPoint(400, 0));
    EXPECT_EQ(shown_start(), 0);
}

}  // namespace
}  // namespace tavrel::testing
