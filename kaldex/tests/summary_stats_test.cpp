// Extremes and statistics of arrays long enough to be taken in blocks on several cores: the
// result is the one pass's, ties and missing entries included.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kaldex/sample_stats.h"
#include "summary/extremes.h"

namespace kaldex {
namespace {

// 3 * 262144 + 5 = 786437 entries, so the last block starts at index 786432 and holds five.
// Indexes from LONG - 5 up fall in it.
constexpr std::size_t LONG = 3 * (std::size_t{1} << 18) + 5;  // a part block after three whole ones

// Cycles through 1 to 1000, with no zero, negative or missing entry, so whatever a test writes
// into it stands out: without changes the extremes are 1 and 1000.
std::vector<double> ramp() {
    std::vector<double> v(LONG);
    for (std::size_t i = 0; i < LONG; ++i) v[i] = static_cast<double>(i % 1000) + 1;
    return v;
}

TEST(SummaryStats, LongArraysGiveTheExtremesOfOnePass) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, double>> set;  // entries changed in the ramp
        detail::NanRule nan_rule;
        // The extremes are compared as text because -0.0 == 0.0 is true for doubles; only the
        // printed form tells which of two tied zeros was kept.
        const char* min;
        const char* max;
        std::size_t nan_count;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"extremes in the last, part block",
         {{LONG - 1, -5.0}, {LONG - 2, 7000.0}},
         detail::NanRule::Skip,
         "-5.0",
         "7000.0",
         0},
        // Equal, yet printed apart: the first in file order wins, as in one pass.
        {"tied zeros in different blocks", {{10, -0.0}, {LONG - 3, 0.0}}, detail::NanRule::Skip, "-0.0", "1000.0", 0},
        {"tied zeros the other way", {{10, 0.0}, {LONG - 3, -0.0}}, detail::NanRule::Skip, "0.0", "1000.0", 0},
        {"nan skipped", {{LONG / 2, nan}, {LONG - 4, nan}}, detail::NanRule::Skip, "1.0", "1000.0", 2},
        {"nan propagated", {{LONG - 4, nan}}, detail::NanRule::Propagate, "nan", "nan", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> v = ramp();
        // Each case starts from a new ramp, so changes do not carry over to the next.
        for (const auto& [i, x] : c.set) v[i] = x;
        const detail::Extremes e =
            detail::extremes(Array::from_doubles(std::move(v)), c.nan_rule, detail::InfRule::Include);
        EXPECT_EQ(e.min, c.min);
        EXPECT_EQ(e.max, c.max);
        EXPECT_EQ(e.nan_count, c.nan_count);
    }
}

TEST(SummaryStats, SampleStatsLeaveOutMissingEntriesOfEveryType) {
    std::vector<double> reals = ramp();
    // The missing entry sits in the last block, and the minimum goes into the first, so the
    // blocks' results have to be combined correctly.
    reals[LONG - 1] = std::nan("");
    reals[5] = -3.0;
    std::vector<std::int64_t> times(LONG, 20);
    // A missing time is a marker value among the integers, not a NaN. It must be left out of the
    // count and the mean: LONG - 2 entries of 20 and one of 40 remain, LONG - 1 in all.
    times[0] = NOT_A_TIME;
    times[LONG - 1] = 40;
    // Integers have no missing marker here, so all LONG entries count.
    std::vector<std::int16_t> ints(LONG, 2);
    ints[LONG / 2] = -7;
    struct Case {
        const char* what;
        Array array;
        double min, max, mean;
        std::size_t count;
    };
    // Adds up in one pass and stops before the last entry, whose NaN would turn the whole sum into
    // NaN.
    const double ramp_sum = [&] {
        double s = 0;
        for (std::size_t i = 0; i + 1 < LONG; ++i) s += i == 5 ? -3.0 : reals[i];
        return s;
    }();
    const Case cases[] = {
        {"reals", Array::from_doubles(reals), -3.0, 1000.0, ramp_sum / static_cast<double>(LONG - 1), LONG - 1},
        {"times", Array::from_vector(DType::DateTime, times), 20.0, 40.0,
         (20.0 * static_cast<double>(LONG - 2) + 40.0) / static_cast<double>(LONG - 1), LONG - 1},
        {"integers", Array::from_vector(DType::Int16, ints), -7.0, 2.0,
         (2.0 * static_cast<double>(LONG - 1) - 7.0) / static_cast<double>(LONG), LONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SampleStats s = sample_stats(c.array);
        EXPECT_EQ(s.min, c.min);
        EXPECT_EQ(s.max, c.max);
        // Sums taken in blocks can round differently from a single pass, so the mean gets a
        // relative tolerance. Minimum, maximum and count involve no rounding and must match
        // exactly.
        EXPECT_NEAR(s.mean, c.mean, 1e-9 * std::abs(c.mean));
        EXPECT_EQ(s.count, c.count);
    }
}

}  // namespace
}  // namespace kaldex
