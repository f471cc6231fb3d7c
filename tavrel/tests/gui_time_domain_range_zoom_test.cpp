// The vertical range (automatic, manual, Gain) and the zoom state machine of the time-domain window.
#include <gmock/gmock.h>

#include "gui_time_domain_support.h"

namespace tavrel::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The y range a plot shows for manual limits lo..hi (2 % padding each side).
void expect_y_range(QCustomPlot* plot, double lo, double hi) {
    // For 3.8 to 4.2 the padding is 0.4 x 0.02 = 0.008, so the axis shows 3.792 to 4.208.
    const double pad = (hi - lo) * 0.02;
    EXPECT_NEAR(plot->yAxis->range().lower, lo - pad, 1e-9);
    EXPECT_NEAR(plot->yAxis->range().upper, hi + pad, 1e-9);
}

TEST_F(TimeDomainTest, ManualRangeIsSeededFromTheVisibleWindow) {
    struct Case {
        std::vector<double> values;
        double lo;
        double hi;
    };
    std::vector<double> tiny(10, 1e-7);
    tiny[3] = 3e-7;
    // A flat signal has no span, so one is made up: 5 % of its magnitude on each side (4.0 gives
    // 3.8 to 4.2), or -1 to 1 around zero. NaN and infinity are skipped when the extremes are
    // sought.
    const std::vector<Case> cases = {
        {constant(10, 0.0), -1.0, 1.0},
        {constant(10, 4.0), 3.8, 4.2},
        {constant(10, -2.0), -2.1, -1.9},
        {{1.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity(), 5.0}, -3.0, 5.0},
        {tiny, 0.0, 1.0},  // six decimals collapse the range, which is then repaired
    };
    for (const Case& c : cases) {
        open({channel_of("a", c.values)});
        // Automatic range is on when the window opens, so this click turns it off, and that is
        // what fills the limit boxes.
        auto_range()->click();
        EXPECT_TRUE(value_min()->isEnabled());
        EXPECT_TRUE(gain_plus()->isEnabled());
        EXPECT_NEAR(value_min()->value(), c.lo, 1e-12);
        EXPECT_NEAR(value_max()->value(), c.hi, 1e-12);
        // The boxes hold the bare limits; the padding is added only on the axis.
        expect_y_range(plots()[0], c.lo, c.hi);
        window->close();
    }
}

TEST_F(TimeDomainTest, GainWidensAndNarrowsAroundTheCentre) {
    open({channel_of("a", constant(10, 4.0))}, [](AppConfig& c) { c.auto_range = false; });
    EXPECT_NEAR(value_min()->value(), 3.8, 1e-12);
    // A step is a share of the seeded span, not of the present one. Here it is 0.08 of 0.4, so
    // each limit moves by 0.04.
    gain_plus()->click();
    EXPECT_NEAR(value_min()->value(), 3.76, 1e-9);
    EXPECT_NEAR(value_max()->value(), 4.24, 1e-9);
    expect_y_range(plots()[0], 3.76, 4.24);
    // At 0.08 a click the span of 0.48 is used up by the sixth click, so the later ones all meet
    // the lower limit.
    for (int i = 0; i < 20; ++i) gain_minus()->click();
    // Never narrower than 1 % of the seeded span of 0.4.
    EXPECT_NEAR(value_max()->value() - value_min()->value(), 0.004, 1e-9);
    EXPECT_NEAR((value_max()->value() + value_min()->value()) / 2, 4.0, 1e-9);
    // At 100 % one step is the whole seeded span: 0.004 + 0.4 = 0.404. The step has not shrunk
    // with the range.
    gain()->setValue(100);
    gain_plus()->click();
    EXPECT_NEAR(value_max()->value() - value_min()->value(), 0.404, 1e-9);
}

TEST_F(TimeDomainTest, ManualLimitsAreRepairedAndKeptAcrossRedraws) {
    open({channel_of("a", ramp(3000))}, [](AppConfig& c) { c.auto_range = false; });
    // The maximum is repaired to the minimum plus 1, and the minimum stays at 0.
    value_max()->setValue(-5.0);  // below value min (0)
    EXPECT_DOUBLE_EQ(value_max()->value(), 1.0);
    expect_y_range(plots()[0], 0.0, 1.0);
    // Stepping redraws with other samples, whose values must not move the manual limits.
    next()->click();
    expect_y_range(plots()[0], 0.0, 1.0);

    auto_range()->click();  // automatic again: the plot follows the drawn data
    EXPECT_FALSE(value_min()->isEnabled());
    EXPECT_GT(plots()[0]->yAxis->range().upper, 1000.0);
}

TEST_F(TimeDomainTest, ArmingZoomPausesSlidingAndCancellingResumesIt) {
    open({channel_of("a", ramp(5000))});
    // Sliding has to run before zoom is armed; the cancel below resumes only what arming has
    // paused.
    sliding()->click();
    zoom()->click();
    EXPECT_FALSE(sliding()->isChecked());
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(zoom()->toolTip(), "Drag on the plot to select a time window; click again to cancel");
    EXPECT_EQ(status(), "Zoom: drag left to right on the plot to select a time window");
    EXPECT_EQ(plots()[0]->cursor().shape(), Qt::CrossCursor);
    // No span has been selected yet, so this second click cancels instead of restoring a view.
    zoom()->click();
    EXPECT_TRUE(sliding()->isChecked());
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(zoom()->toolTip(), "Zoom to a selected time window");
    EXPECT_EQ(plots()[0]->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_THAT(status(), StartsWith("Samples 0"));
}

// Adds mouse drags given in sample positions and a count of the highlight rectangles, so the zoom
// tests can speak in samples instead of pixels.
class TimeDomainZoomDragTest : public TimeDomainTest {
  protected:
    /// Drags on pane `pane` from sample-axis x0 to x1 (axis coordinates).
    void drag_axis(double x0, double x1, std::size_t pane = 0, bool release = true) {
        QCustomPlot* plot = plots()[pane];
        // Halfway down the plot area, so the press lands inside it and not on an axis, where a
        // drag would pan the axis.
        const int y = plot->axisRect()->rect().center().y();
        // Mouse positions are whole pixels, so the cast drops the fraction and the selected
        // samples can differ slightly from x0 and x1.
        const QPoint from(static_cast<int>(plot->xAxis->coordToPixel(x0)), y);
        const QPoint to(static_cast<int>(plot->xAxis->coordToPixel(x1)), y);
        QTest::mousePress(plot, Qt::LeftButton, {}, from);
        QTest::mouseMove(plot, (from + to) / 2);
        QTest::mouseMove(plot, to);
        // Without the release the drag is still going on, so its highlight can be examined; the
        // caller must then send the release itself.
        if (release) QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    }
    std::size_t regions(QCustomPlot* plot) const {
        std::size_t count = 0;
        // qobject_cast gives null for other kinds of items, so only rectangles are counted.
        for (int i = 0; i < plot->itemCount(); ++i) count += qobject_cast<QCPItemRect*>(plot->item(i)) != nullptr;
        return count;
    }
};

TEST_F(TimeDomainZoomDragTest, DraggedSpanBecomesTheWindowAndRestoreBringsBackTheView) {
    open({channel_of("a", ramp(20000)), channel_of("b", ramp(20000))}, [](AppConfig& c) {
        c.plot_width = 1400;
        c.auto_range = false;
    });
    show_and_lay_out();
    next()->click();  // start 10
    // Moves a limit away from its seeded value, so that a new seeding during the zoom would be
    // noticed.
    value_min()->setValue(-50.0);
    sliding()->click();
    zoom()->click();

    drag_axis(600, 300, 1, false);                                   // right to left, in the lower pane
    for (QCustomPlot* plot : plots()) EXPECT_EQ(regions(plot), 1u);  // the highlight is in every pane
    QCustomPlot* lower = plots()[1];
    // The axis has not moved during the selection, so sample 300 still maps to the pixel where the
    // drag stopped.
    const QPoint end(static_cast<int>(lower->xAxis->coordToPixel(300)), lower->axisRect()->rect().center().y());
    QTest::mouseRelease(lower, Qt::LeftButton, {}, end);
    for (QCustomPlot* plot : plots()) EXPECT_EQ(regions(plot), 0u);

    const long long start = shown_start();
    // The drag ran from 600 down to 300, yet the window starts at the smaller end. The tolerance
    // takes up the rounding to whole pixels.
    EXPECT_NEAR(static_cast<double>(start), 300.0, 3.0);
    // Both ends count, so 300 to 600 makes 301 samples.
    EXPECT_NEAR(n_box()->value(), 301, 6);
    EXPECT_THAT(status(), EndsWith("  |  zoomed"));
    EXPECT_EQ(zoom()->toolTip(), "Restore the previous view");
    EXPECT_TRUE(zoom()->isChecked());
    EXPECT_FALSE(sliding()->isChecked());
    EXPECT_DOUBLE_EQ(value_min()->value(), -50.0);  // the y range is left as it was

    zoom()->click();
    EXPECT_EQ(shown_start(), 10);
    EXPECT_EQ(n_box()->value(), 1024);
    EXPECT_TRUE(sliding()->isChecked());  // it was paused by the zoom
}

TEST_F(TimeDomainZoomDragTest, RestoreReturnsNStartRangeAndSliding) {
    open({channel_of("a", ramp(20000))}, [](AppConfig& c) {
        c.plot_width = 1400;
        c.auto_range = false;
    });
    show_and_lay_out();
    next()->click();
    next()->click();  // start 20
    value_max()->setValue(900.0);
    sliding()->click();
    zoom()->click();
    drag_axis(200, 700);
    ASSERT_THAT(status(), EndsWith("  |  zoomed"));

    // These four steps change N, the range mode, the sliding state and the start while zoomed, so
    // the restore has to bring back each of them and not merely undo the drag.
    type_n("777", true);
    auto_range()->click();
    sliding()->click();
    tick();
    zoom()->click();  // restore

    EXPECT_EQ(n_box()->value(), 1024);
    EXPECT_EQ(shown_start(), 20);
    EXPECT_FALSE(auto_range()->isChecked());
    EXPECT_TRUE(value_min()->isEnabled());
    EXPECT_DOUBLE_EQ(value_max()->value(), 900.0);
    EXPECT_TRUE(sliding()->isChecked());
    EXPECT_TRUE(timer()->isActive());
    // Stepping is locked while sliding runs, so the buttons must follow the restored state too.
    EXPECT_FALSE(next()->isEnabled());
    EXPECT_THAT(status(), Not(HasSubstr("zoomed")));
    EXPECT_FALSE(zoom()->isChecked());
    // The hop is back to 1 % of 1024, that is 10, so the start goes from 20 to 30.
    tick();
    EXPECT_EQ(shown_start(), 30);  // sliding resumes from the restored start
}

TEST_F(TimeDomainZoomDragTest, NarrowSpanAsksForAWiderOneAndStaysArmed) {
    open({channel_of("a", ramp(20000))}, [](AppConfig& c) { c.plot_width = 1400; });
    show_and_lay_out();
    zoom()->click();
    // A fifth of a sample is less than the two a window needs, so the drag is refused and the view
    // stays as it was.
    drag_axis(500.1, 500.3);
    EXPECT_EQ(status(), "Zoom: drag a wider time window (at least 2 samples)");
    EXPECT_EQ(n_box()->value(), 1024);
    EXPECT_EQ(plots()[0]->cursor().shape(), Qt::CrossCursor);
    drag_axis(100, 300);  // still armed: a wider drag zooms
    EXPECT_THAT(status(), EndsWith("  |  zoomed"));
    EXPECT_EQ(plots()[0]->cursor().shape(), Qt::OpenHandCursor);
}

}  // namespace
}  // namespace tavrel::testing
