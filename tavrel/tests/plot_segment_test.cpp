// The sliding segment apart from any widget: hop, timer interval, stepping, dragging and the
// manual vertical range.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "plots/segment/limits.h"
#include "plots/segment/sliding_segment.h"
#include "plots/segment/y_range.h"

namespace tavrel {
namespace {

TEST(SegmentLimits, HopAndTimerIntervalRoundHalvesToEven) {
    struct Hop {
        long long n;
        int percent;
        long long hop;
    };
    // In the last case N times percent is 5,000,000,000, which does not fit in 32 bits, so the
    // product must not be formed in an int.
    for (const Hop& c : {Hop{1024, 1, 10}, Hop{150, 1, 2}, Hop{250, 1, 2}, Hop{50, 1, 1}, Hop{2, 1, 1},
                         Hop{1000, 100, 1000}, Hop{50'000'000, 100, 50'000'000}})
        EXPECT_EQ(hop_samples(c.n, c.percent), c.hop) << c.n << " at " << c.percent << "%";
    struct Interval {
        int hops;
        int ms;
    };
    for (const Interval& c :
         {Interval{4, 250}, Interval{16, 62}, Interval{80, 12}, Interval{200, 5}, Interval{1, 1000}, Interval{0, 1000}})
        EXPECT_EQ(sliding_interval_ms(c.hops), c.ms) << c.hops << " hops/s";
}

// Each case is a run of moves from a fresh segment, with the start (and N) after each one, as the
// windows' navigation tests see them in the status line.
TEST(SlidingSegment, MovesFollowTheHopAndStayWithinTheSamples) {
    using Move = std::function<bool(SlidingSegment&)>;
    // Each factory copies its argument into the returned Move, so the moves stay valid in the
    // table and steps and drags can share one list.
    const auto next = [](int percent) { return Move([=](SlidingSegment& s) { return s.step_forward(percent); }); };
    const auto previous = [](int percent) { return Move([=](SlidingSegment& s) { return s.step_backward(percent); }); };
    const auto drag = [](long long shift) { return Move([=](SlidingSegment& s) { return s.drag_by(shift); }); };
    struct Step {
        Move move;
        bool moved;
        long long start;
    };
    struct Case {
        const char* name;
        std::size_t length;
        long long n;
        std::vector<Step> steps;
    };
    // N may be longer than the channel, as with 50 on 10 samples: only the start is held within
    // the samples, not the segment's end.
    const std::vector<Case> cases = {
        {"a hop of half N, then the short hop onto the last sample, then no move",
         1000,
         1000,
         {{next(50), true, 500}, {next(50), true, 999}, {next(50), false, 999}}},
        {"back again never passes the first sample",
         1000,
         1000,
         {{next(50), true, 500},
          {next(50), true, 999},
          {previous(50), true, 499},
          {previous(50), true, 0},
          {previous(50), false, 0}}},
        {"1 % of 1000 is 10", 1000, 1000, {{next(1), true, 10}, {next(1), true, 20}}},
        {"a hop is at least one sample", 10, 50, {{next(1), true, 1}}},
        {"drags count from where the drag began and clamp at both ends",
         100'000,
         1001,
         {{drag(97), true, 97}, {drag(-500), true, 0}, {drag(200'000), true, 99'999}}},
        {"an empty channel has nowhere to go", 0, 4, {{next(1), false, 0}, {drag(5), false, 0}}},
    };
    for (const Case& c : cases) {
        SlidingSegment segment(c.length, c.n, MIN_WINDOW_LENGTH, MAX_WINDOW_LENGTH);
        // Called once per case, so the drags all count from start 0: after 97, a drag of -500 aims
        // at -500 and stops at 0, and 200,000 aims past the end and stops at 99,999.
        segment.begin_drag();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(c.steps[i].move(segment), c.steps[i].moved) << c.name << ", move " << i;
            EXPECT_EQ(segment.start(), c.steps[i].start) << c.name << ", move " << i;
        }
    }
}

TEST(SlidingSegment, SlidingStopsOneTickAfterReachingTheLastSample) {
    SlidingSegment segment(1000, 1000, MIN_WINDOW_LENGTH, MAX_WINDOW_LENGTH);
    // Starts at 1 to count the final call, the one that returns false and ends the loop.
    int ticks = 1;
    while (segment.step_forward(1)) ++ticks;
    EXPECT_EQ(ticks, 100 + 1);  // 99 hops of 10, one short hop onto 999, then the stop
    EXPECT_EQ(segment.start(), 999);
}

TEST(SlidingSegment, HalvingAndDoublingStopAtTheBounds) {
    struct Case {
        long long min_n;
        long long max_n;
        long long n;
        bool can_halve;
        bool can_double;
    };
    // Both bounds are inclusive: 8 may halve to 4 and 32768 may double to 65536. Halving 3 would
    // fall below 2, and doubling 25,000,001 would pass 50,000,000 by two.
    for (const Case& c : {Case{2, 50'000'000, 3, false, true}, Case{2, 50'000'000, 6, true, true},
                          Case{2, 50'000'000, 25'000'001, true, false}, Case{2, 50'000'000, 25'000'000, true, true},
                          Case{4, 65536, 4, false, true}, Case{4, 65536, 8, true, true},
                          Case{4, 65536, 65536, true, false}, Case{4, 65536, 32768, true, true}}) {
        const SlidingSegment segment(100, c.n, c.min_n, c.max_n);
        EXPECT_EQ(segment.can_halve(), c.can_halve) << c.n << " in " << c.min_n << " … " << c.max_n;
        EXPECT_EQ(segment.can_double(), c.can_double) << c.n << " in " << c.min_n << " … " << c.max_n;
    }
    SlidingSegment segment(100, 8, 4, 16);
    EXPECT_FALSE(segment.set_n(8));
    // The result says whether N changed, not whether the request was met: 1 is raised to the
    // minimum of 4, which differs from 8, so this is true.
    EXPECT_TRUE(segment.set_n(1));
    EXPECT_EQ(segment.n(), 4);
    EXPECT_TRUE(segment.set_n(1000));
    EXPECT_EQ(segment.n(), 16);
}

TEST(SlidingSegment, StatusTextNamesTheSamplesNAndHop) {
    struct Case {
        std::size_t length;
        long long n;
        long long start;
        int percent;
        std::string text;
    };
    // The last sample named is cut at the channel's end, and an empty channel shows 0 for both.
    // The hop is the nominal one, still 10 at start 999 where nothing lies ahead. The escape takes
    // exactly four hex digits, so a 9 right after it is text.
    for (const Case& c : {Case{1000, 1000, 500, 50, "Samples 500\u2013999 of 1000  |  N=1000  |  hop=500 (50% of N)"},
                          Case{1000, 1000, 999, 1, "Samples 999\u2013999 of 1000  |  N=1000  |  hop=10 (1% of N)"},
                          Case{10, 1024, 0, 1, "Samples 0\u20139 of 10  |  N=1024  |  hop=10 (1% of N)"},
                          Case{0, 4, 0, 1, "Samples 0\u20130 of 0  |  N=4  |  hop=1 (1% of N)"}}) {
        SlidingSegment segment(c.length, c.n, 2, 50'000'000);
        segment.move_to(c.start);
        EXPECT_EQ(segment.status_text(c.percent), c.text);
    }
}

TEST(YRange, ManualLimitsAreSeededFromTheExtremesShown) {
    const auto range_of = [](std::vector<double> values) {
        SampleRange range;
        for (double v : values)
            if (std::isfinite(v)) range.merge(v);
        return range;
    };
    struct Case {
        std::vector<double> values;
        double lo;
        double hi;
    };
    // Distinct extremes are used as they are. A single level gets 5% of its size on either side,
    // so 4 gives 3.8 to 4.2; zero has no size to scale and, like no values at all, gives -1 to 1.
    const std::vector<Case> cases = {
        {{}, -1.0, 1.0},
        {{0.0, 0.0}, -1.0, 1.0},
        {{4.0, 4.0}, 3.8, 4.2},
        {{-2.0}, -2.1, -1.9},
        {{1.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity(), 5.0}, -3.0, 5.0},
    };
    for (const Case& c : cases) {
        YRange range(true);
        range.set_automatic(false, range_of(c.values));
        EXPECT_FALSE(range.automatic());
        EXPECT_NEAR(range.manual().lo, c.lo, 1e-12);
        EXPECT_NEAR(range.manual().hi, c.hi, 1e-12);
        // The 100.0 passed here must not reseed the limits.
        range.set_automatic(true, range_of({100.0}));
        EXPECT_NEAR(range.manual().lo, c.lo, 1e-12) << "automatic again keeps the manual limits";
    }
}

TEST(YRange, GainStepsWidenAndNarrowAroundTheCentre) {
    SampleRange flat;
    flat.merge(4.0);
    YRange range(false);
    range.seed(flat);  // 3.8 … 4.2
    // A step is a percentage of the seeded span, not of the current one: 20% of 0.4 is 0.08,
    // shared as 0.04 at each end.
    ASSERT_TRUE(range.nudge(20, +1));
    EXPECT_NEAR(range.manual().lo, 3.76, 1e-9);
    EXPECT_NEAR(range.manual().hi, 4.24, 1e-9);
    // From 0.48, six steps of 0.08 use up the whole span; the later ones must leave it at the
    // floor.
    for (int i = 0; i < 20; ++i) range.nudge(20, -1);
    // Never narrower than 1 % of the seeded span of 0.4.
    EXPECT_NEAR(range.manual().hi - range.manual().lo, 0.004, 1e-9);
    EXPECT_NEAR((range.manual().hi + range.manual().lo) / 2, 4.0, 1e-9);
    // Adds the full seeded span of 0.4 to the 0.004 left, which a step relative to the current
    // span could not do.
    range.nudge(100, +1);
    EXPECT_NEAR(range.manual().hi - range.manual().lo, 0.404, 1e-9);

    YRange automatic(true);
    // With automatic limits there is nothing to nudge, and the call reports that by returning
    // false.
    EXPECT_FALSE(automatic.nudge(20, +1));
}

TEST(YRange, AMaxAtOrBelowTheMinIsRepaired) {
    struct Case {
        double lo;
        double hi;
        bool repaired;
        double hi_after;
    };
    // The minimum is kept and the maximum gives way: with a minimum of 0, both -5 and an equal 0
    // become 1.
    for (const Case& c : {Case{0.0, -5.0, true, 1.0}, Case{0.0, 0.0, true, 1.0}, Case{-2.0, 3.0, false, 3.0}}) {
        YRange range(false);
        EXPECT_EQ(range.set_manual(c.lo, c.hi), c.repaired) << c.lo << " … " << c.hi;
        EXPECT_EQ(range.manual().lo, c.lo);
        EXPECT_EQ(range.manual().hi, c.hi_after);
    }
}

TEST(YRange, RestoringAnAutomaticStateKeepsTheManualLimits) {
    YRange range(false);
    range.set_manual(1.0, 2.0);
    const YRange::State manual = range.state();
    // Restoring an automatic state flips the switch but ignores the limits it carries, so 5 to 6
    // must not replace 1 to 2.
    range.restore({true, {5.0, 6.0}, {5.0, 6.0}});
    EXPECT_TRUE(range.automatic());
    EXPECT_EQ(range.manual().lo, 1.0);
    range.restore(manual);
    EXPECT_FALSE(range.automatic());
    EXPECT_EQ(range.manual().hi, 2.0);
}

}  // namespace
}  // namespace tavrel
