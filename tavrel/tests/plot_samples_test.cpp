// Channel samples in their own element type: conversions, summaries and column reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>

#include "plots/samples/channel_samples.h"
#include "plots/samples/columns.h"

namespace tavrel {
namespace {

SampleRange brute_force(const std::vector<double>& v, std::size_t begin, std::size_t end) {
    SampleRange range;
    for (std::size_t i = begin; i < std::min(end, v.size()); ++i) range.merge(v[i]);
    return range;
}

// Random runs of a channel against a scan of every sample.
void expect_extremes_match(const ChannelSamples& samples, const std::vector<double>& values, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> position(0, values.size() + 10);
    for (int trial = 0; trial < 300; ++trial) {
        std::size_t a = position(random);
        std::size_t b = position(random);
        if (a > b) std::swap(a, b);
        const SampleRange expected = brute_force(values, a, b);
        const SampleRange got = samples.min_max(a, b);
        ASSERT_EQ(got.found, expected.found) << a << ".." << b;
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
    stored[77'777] = 1'000'000;
    const ChannelSamples ints(kaldex::Array::from_vector(kaldex::DType::Int32, stored));
    EXPECT_LT(ints.summary_bytes(), stored.size() * sizeof(std::int32_t) / 10);
    expect_extremes_match(ints, std::vector<double>(stored.begin(), stored.end()), random);
    EXPECT_EQ(ints.min_max(0, stored.size()).hi, 1'000'000.0);

    // Reals with gaps: NaN and infinite samples never count, a run of NaN has no extremes.
    std::vector<double> reals(200'000);
    for (auto& v : reals) v = noise(random);
    for (std::size_t i = 0; i < reals.size(); i += 997) reals[i] = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 500; i < reals.size(); i += 4999) reals[i] = std::numeric_limits<double>::infinity();
    for (std::size_t i = 700; i < reals.size(); i += 7001) reals[i] = -std::numeric_limits<double>::infinity();
    std::fill(reals.begin() + 1024, reals.begin() + 1536, std::numeric_limits<double>::quiet_NaN());
    const ChannelSamples doubles(kaldex::Array::from_doubles(reals));
    expect_extremes_match(doubles, reals, random);
    EXPECT_FALSE(doubles.min_max(1024, 1536).found);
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
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(got[i])) << c.name;
            else
                EXPECT_EQ(got[i], c.expected[i]) << c.name << " at " << i;
        }
        EXPECT_EQ(_as_float_vector(c.array).to_float64().size(), 3u);
    }
    // Reads past the end are cut, never out of bounds.
    EXPECT_EQ(ChannelSamples(cases[0].array).read(2, 10).size(), 1u);
    EXPECT_TRUE(ChannelSamples(cases[0].array).read(5, 10).empty());
}

TEST(TimeDomainSamples, FloatVectorSharesFloat64AndStemsArePairs) {
    const kaldex::Array doubles = kaldex::Array::from_doubles({1, 2, 3, 4}, kaldex::Shape{2, 2});
    const kaldex::Array flat = _as_float_vector(doubles);
    EXPECT_EQ(flat.shape(), kaldex::Shape{4});
    EXPECT_EQ(flat.store(), doubles.store());  // no copy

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
