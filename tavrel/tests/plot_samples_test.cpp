// Channel samples in their own element type: conversions, summaries and column reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "plots/samples/channel_samples.h"
#include "plots/samples/columns.h"

namespace tavrel {
namespace {

// Checks ChannelSamples and the point builders on top of it against slow, plain answers. A scan
// merges each sample of a run, and the fast results must equal it exactly, for random runs, listed
// runs and reduced plot columns. The noise comes from generators with fixed seeds, so a failing
// case comes back when the same build runs again. The scan hands NaN and infinite values to merge
// unfiltered, so leaving out gaps is up to merge. The remaining tests compare element conversions,
// flattening and stems with values written out by hand.
SampleRange brute_force(const std::vector<double>& v, std::size_t begin, std::size_t end) {
    SampleRange range;
    for (std::size_t i = begin; i < std::min(end, v.size()); ++i) range.merge(v[i]);
    return range;
}

// Random runs of a channel against a scan of every sample.
void expect_extremes_match(const ChannelSamples& samples, const std::vector<double>& values, std::mt19937& random) {
    // Positions go up to ten past the sample count, so some runs reach over the end; the scan cuts
    // them there and min_max must agree. Equal positions give an empty run, which must report
    // nothing found.
    std::uniform_int_distribution<std::size_t> position(0, values.size() + 10);
    for (int trial = 0; trial < 300; ++trial) {
        std::size_t a = position(random);
        std::size_t b = position(random);
        if (a > b) std::swap(a, b);
        const SampleRange expected = brute_force(values, a, b);
        const SampleRange got = samples.min_max(a, b);
        ASSERT_EQ(got.found, expected.found) << a << ".." << b;
        // With nothing found there are no limits to compare, so lo and hi are checked only when
        // both sides found a sample.
        if (!got.found) continue;
        ASSERT_EQ(got.lo, expected.lo) << a << ".." << b;
        ASSERT_EQ(got.hi, expected.hi) << a << ".." << b;
    }
}

TEST(TimeDomainSamples, SummariesGiveTheSameExtremesAsEverySample) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise;
    std::vector<std::int32_t> stored(300'000);
    for (auto& v : stored) v = static_cast<std::int32_t>(noise(random) * 1000);
    // One spike a thousand standard deviations out: a summary that drops even a single sample
    // could lose it, and the whole-channel check below expects it as hi.
    stored[77'777] = 1'000'000;
    const ChannelSamples ints(kaldex::Array::from_vector(kaldex::DType::Int32, stored));
    // The summaries must stay under a tenth of the samples' own size: 300,000 samples of 4 bytes
    // take 1,200,000 bytes, so the limit is 120,000.
    EXPECT_LT(ints.summary_bytes(), stored.size() * sizeof(std::int32_t) / 10);
    expect_extremes_match(ints, std::vector<double>(stored.begin(), stored.end()), random);
    EXPECT_EQ(ints.min_max(0, stored.size()).hi, 1'000'000.0);

    // Reals with gaps: NaN and infinite samples never count, a run of NaN has no extremes.
    std::vector<double> reals(200'000);
    for (auto& v : reals) v = noise(random);
    for (std::size_t i = 0; i < reals.size(); i += 997) reals[i] = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 500; i < reals.size(); i += 4999) reals[i] = std::numeric_limits<double>::infinity();
    for (std::size_t i = 700; i < reals.size(); i += 7001) reals[i] = -std::numeric_limits<double>::infinity();
    // Filled last, so samples 1024 to 1535 are NaN whatever was written before; one finite value
    // among them would break the final check.
    std::fill(reals.begin() + 1024, reals.begin() + 1536, std::numeric_limits<double>::quiet_NaN());
    const ChannelSamples doubles(kaldex::Array::from_doubles(reals));
    expect_extremes_match(doubles, reals, random);
    EXPECT_FALSE(doubles.min_max(1024, 1536).found);
}

// Reals with every kind of gap: NaN and infinite samples alone and in runs, a stretch of NaN
// longer than a summary block, and a column of nothing but infinite samples.
std::vector<double> reals_with_gaps(std::size_t count) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(11);
    std::normal_distribution<double> noise;
    std::vector<double> values(count);
    for (double& v : values) v = noise(random);
    // Where patterns meet, the later write wins: index 1224 is 3 + 33 * 37 and also 5 + 23 * 53,
    // so it ends up infinite, not NaN.
    for (std::size_t i = 3; i < count; i += 37) values[i] = nan;
    for (std::size_t i = 5; i < count; i += 53) values[i] = inf;
    for (std::size_t i = 9; i < count; i += 71) values[i] = -inf;
    // The fixed positions from here on are written without a bounds check, so count must be at
    // least 1202.
    std::fill(values.begin() + 600, values.begin() + 900, nan);
    std::fill(values.begin() + 1000, values.begin() + 1010, inf);
    values[1200] = 1e300;  // finite extremes far beyond the noise
    values[1201] = -1e300;
    return values;
}

// A failed ASSERT returns from this helper only, so the caller's loop still goes on to its next
// run. EXPECT on the limits lets a wrong lo and a wrong hi show in the same report.
void expect_same_range(const SampleRange& got, const SampleRange& expected, const std::string& where) {
    ASSERT_EQ(got.found, expected.found) << where;
    if (!got.found) return;
    EXPECT_EQ(got.lo, expected.lo) << where;
    EXPECT_EQ(got.hi, expected.hi) << where;
}

TEST(TimeDomainSamples, RunExtremesMatchEverySampleAtOddEdges) {
    const std::vector<double> reals = reals_with_gaps(5000);
    std::vector<std::int16_t> shorts(reals.size());
    // 7919 is odd, so the products modulo 65536 are 5000 different values spread over the int16
    // range. The subtraction is unsigned and may wrap, and the cast keeps the low 16 bits: index 0
    // gives -32768, index 1 gives 7919 - 32768 = -24849.
    for (std::size_t i = 0; i < shorts.size(); ++i) shorts[i] = static_cast<std::int16_t>(i * 7919 % 65536 - 32768);
    std::vector<float> floats(reals.begin(), reals.end());  // 1e300 becomes infinite: a gap
    std::vector<std::complex<float>> complexes(reals.size());
    // Complex samples read as their magnitude, so with this imaginary part no finite one falls
    // below 0.5.
    for (std::size_t i = 0; i < complexes.size(); ++i) complexes[i] = {floats[i], 0.5f};
    struct Channel {
        const char* name;
        kaldex::Array array;
    };
    const Channel channels[] = {
        {"float64", kaldex::Array::from_doubles(reals)},
        {"int16", kaldex::Array::from_vector(kaldex::DType::Int16, shorts)},
        {"float32", kaldex::Array::from_vector(kaldex::DType::Float32, floats)},
        {"complex64", kaldex::Array::from_vector(kaldex::DType::Complex64, complexes)},
    };
    // Edges: empty runs, single samples, runs across block boundaries, an all-NaN run, an
    // all-infinite run, runs of one and of several whole blocks, unaligned long runs, and runs
    // reaching past the end.
    const std::vector<std::size_t> edges = {0,    0,    1,    2,    127,  129,  255,  256,  600,  900,  1000, 1010,
                                            1011, 1203, 1536, 1800, 2100, 4096, 4999, 5000, 5000, 5003, 9000};
    for (const Channel& c : channels) {
        const ChannelSamples samples(c.array);
        // The expected values come from read, not from the source vectors, so both sides use the
        // same conversion to double and only the search for extremes is under test.
        const std::vector<double> values = samples.read(0, samples.size());
        const std::vector<SampleRange> got = samples.run_extremes(edges);
        // Neighbouring edges bound one run, so 23 edges make 22 runs. The size must be right
        // before got[k] is indexed below.
        ASSERT_EQ(got.size(), edges.size() - 1) << c.name;
        for (std::size_t k = 0; k + 1 < edges.size(); ++k)
            expect_same_range(
                got[k], brute_force(values, edges[k], edges[k + 1]),
                std::string(c.name) + " run " + std::to_string(edges[k]) + ".." + std::to_string(edges[k + 1]));
    }
    // No edges means no runs; counting them as size minus one would wrap around to a huge number
    // here.
    EXPECT_TRUE(ChannelSamples(channels[0].array).run_extremes({}).empty());
}

// Each reduced column starts where its point says; its extremes are those of its samples.
TEST(TimeDomainSamples, ColumnLinesHoldTheExtremesOfEachColumnsSamples) {
    const std::vector<double> values = reals_with_gaps(300'000);
    const ChannelSamples samples(kaldex::Array::from_doubles(values));
    struct Case {
        std::size_t begin, count, columns;
    };
    // Most counts do not divide evenly by their columns, so column widths differ within a line.
    // The tightest case, 1000 samples on 499 columns, has barely more than two samples per column
    // and must still be reduced.
    const Case cases[] = {
        {0, 4096, 1013},    {17, 4096, 977},        {1, 5000, 7},         {4000, 999, 333},
        {0, 300'000, 1021}, {12'345, 100'001, 641}, {299'000, 1000, 499},
    };
    for (const Case& c : cases) {
        const TracePoints line = line_points(samples, c.begin, c.count, c.columns);
        ASSERT_TRUE(line.reduced);
        ASSERT_EQ(line.x.size(), line.y.size());
        // A reduced column is two neighbouring points, the minimum at k and the maximum at k + 1,
        // hence the step of two.
        for (std::size_t k = 0; k < line.x.size(); k += 2) {
            const auto first = static_cast<std::size_t>(line.x[k]);
            // A column ends where the next one starts; the last has no successor and ends with the
            // requested samples.
            const std::size_t last =
                k + 2 < line.x.size() ? static_cast<std::size_t>(line.x[k + 2]) : c.begin + c.count;
            const SampleRange expected = brute_force(values, first, last);
            const std::string where =
                std::to_string(c.begin) + "+" + std::to_string(c.count) + " column at " + std::to_string(first);
            // A column holding only gaps has to carry NaN as its y value, and only such a column
            // may.
            ASSERT_EQ(std::isnan(line.y[k]), !expected.found) << where;
            if (!expected.found) continue;
            EXPECT_EQ(line.y[k], expected.lo) << where;
            EXPECT_EQ(line.y[k + 1], expected.hi) << where;
        }
    }
}

TEST(TimeDomainSamples, ElementTypesReadAsTheirRealValues) {
    using kaldex::Array;
    using kaldex::DType;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Array array;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"bool", Array::from_vector<std::uint8_t>(DType::Bool, {1, 0, 1}), {1, 0, 1}},
        {"uint64", Array::from_vector<std::uint64_t>(DType::UInt64, {0, 7, 9}), {0, 7, 9}},
        {"float32", Array::from_vector<float>(DType::Float32, {0.5f, -2.0f, 3.0f}), {0.5, -2, 3}},
        {"complex64", Array::from_vector<std::complex<float>>(DType::Complex64, {{3, 4}, {0, 0}, {1, 0}}), {5, 0, 1}},
        {"datetime", Array::datetimes({5, kaldex::NOT_A_TIME, 9}), {5, nan, 9}},
        {"float16",
         Array::from_vector(DType::Float16, std::vector{kaldex::double_to_float16(1.5), kaldex::double_to_float16(-2.0),
                                                        kaldex::double_to_float16(0.25)}),
         {1.5, -2.0, 0.25}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = ChannelSamples(c.array).read(0, 3);
        ASSERT_EQ(got.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) {
            // NaN compares unequal even to itself, so a missing value needs its own check.
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(got[i])) << c.name;
            else
                EXPECT_EQ(got[i], c.expected[i]) << c.name << " at " << i;
        }
        EXPECT_EQ(_as_float_vector(c.array).to_float64().size(), 3u);
    }
    // Reads past the end are cut, never out of bounds.
    EXPECT_EQ(ChannelSamples(cases[0].array).read(2, 10).size(), 1u);
    // A start beyond the three samples must give an empty result, not a negative count wrapped to
    // a huge size.
    EXPECT_TRUE(ChannelSamples(cases[0].array).read(5, 10).empty());
}

TEST(TimeDomainSamples, FloatVectorSharesFloat64AndStemsArePairs) {
    const kaldex::Array doubles = kaldex::Array::from_doubles({1, 2, 3, 4}, kaldex::Shape{2, 2});
    const kaldex::Array flat = _as_float_vector(doubles);
    EXPECT_EQ(flat.shape(), kaldex::Shape{4});
    EXPECT_EQ(flat.store(), doubles.store());  // no copy

    // Each stem becomes two points, first on the zero line and then at its value: -2 at x = 10
    // gives (10, 0) and (10, -2).
    const auto [xs, ys] = _stem_segments({10, 11}, {-2, 5});
    EXPECT_EQ(xs, (std::vector<double>{10, 10, 11, 11}));
    EXPECT_EQ(ys, (std::vector<double>{0, -2, 0, 5}));
    EXPECT_THROW(_stem_segments({1}, {}), std::invalid_argument);
}

TEST(TimeDomainSamples, ColumnStemsCoverEveryStemOfTheColumn) {
    std::vector<double> values(10'000, 1.0);
    values[5'000] = -3.0;
    values[7'000] = std::numeric_limits<double>::quiet_NaN();
    const ChannelSamples samples(kaldex::Array::from_doubles(values));
    // 10,000 samples on 100 columns put 100 in each, and two points per column make 200. Sample
    // 5,000 therefore opens column 50, whose pair sits at indices 100 and 101.
    const TracePoints stems = stem_points(samples, 0, values.size(), 100);
    ASSERT_TRUE(stems.reduced);
    ASSERT_EQ(stems.x.size(), 200u);
    EXPECT_EQ(stems.y[100], -3.0);  // column 50 spans 0 down to -3 and up to 1
    EXPECT_EQ(stems.y[101], 1.0);
    EXPECT_EQ(stems.x[100], 5000.0);
    const TracePoints line = line_points(samples, 0, 150, 100);
    EXPECT_FALSE(line.reduced);  // 150 samples on 100 columns stay as they are
    EXPECT_EQ(line.x.size(), 150u);
}

}  // namespace
}  // namespace tavrel
