// The sliding segment apart from any widget: hop, timer interval, stepping, dragging and the
// manual vertical range.
#include <gtest/gtest.h>

#include "plots/segment/limits.h"

namespace tavrel {
namespace {

TEST(SegmentLimits, HopAndTimerIntervalRoundHalvesToEven) {
    struct Hop {
        long long n;
        int percent;
        long long hop;
    };
    for (const Hop& c : {Hop{1024, 1, 10}, Hop{150, 1, 2}, Hop{250, 1, 2}, Hop{50, 1, 1}, Hop{2, 1, 1},
                         Hop{1000, 100, 1000}, Hop{50'000'000, 100, 50'000'000}})
        EXPECT_EQ(hop_samples(c.n, c.percent), c.hop) << c.n << " at " << c.percent << "%";
    struct Interval {
        int hops;
        int ms;
    };
    for (const Interval& c : {Interval{4, 250}, Interval{16, 62}, Interval{80, 12}, Interval{200, 5},
                              Interval{1, 1000}, Interval{0, 1000}})
        EXPECT_EQ(sliding_interval_ms(c.hops), c.ms) << c.hops << " hops/s";
}

}  // namespace
}  // namespace tavrel
