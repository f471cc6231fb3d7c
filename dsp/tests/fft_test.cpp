/*
 * Checks the FFT engine against a directly evaluated transform and against results that can be
 * worked out by hand. For lengths up to 2048, random_samples supplies repeatable input, naive_dft
 * computes the reference and max_error reduces the two spectra to their largest deviation. The
 * longest length is covered by a forward and inverse round trip instead, because the reference
 * takes quadratic time. Derived results such as spectra, autocorrelation and phase are pinned by
 * small inputs with known answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/fft.h"

namespace {

using Complex = std::complex<double>;

// Evaluates the defining sum without scaling. A sign of -1 gives the forward transform; +1 gives
// the inverse before its division by n, which the caller has to add.
std::vector<Complex> naive_dft(const std::vector<Complex>& x, double sign) {
    const std::size_t n = x.size();
    std::vector<Complex> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum{};
        for (std::size_t m = 0; m < n; ++m) {
            // Reducing k * m modulo n keeps the angle within one turn without changing the phase.
            // For n = 8, k = 3 and m = 5 the product 15 becomes 7, so large products cost cos and
            // sin no precision.
            const double angle =
                sign * 2.0 * std::numbers::pi * static_cast<double>((k * m) % n) / static_cast<double>(n);
            sum += x[m] * Complex{std::cos(angle), std::sin(angle)};
        }
        out[k] = sum;
    }
    return out;
}

std::vector<double> random_samples(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) v = dist(rng);
    return x;
}

double max_error(const std::vector<Complex>& a, const std::vector<Complex>& b) {
    double worst = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
    return worst;
}

// Ties go down: 6 lies midway between 4 and 8 and gives 4, and 49152 gives 32768. Results are
// clamped to 4 and 65536, although the engine itself also accepts 131072.
TEST(NearestFftLength, RoundsToTheNearestAllowedPowerOfTwoWithTiesDown) {
    const std::vector<std::pair<std::int64_t, std::size_t>> cases = {
        {-5, 4},      {0, 4},         {3, 4},         {4, 4},         {6, 4},
        {7, 8},       {768, 512},     {769, 1024},    {1000, 1024},   {1024, 1024},
        {1500, 1024}, {49152, 32768}, {65536, 65536}, {70000, 65536}, {INT64_MAX, 65536}};
    for (const auto& [n, expected] : cases) EXPECT_EQ(dsp::nearest_fft_length(n), expected) << n;
}

TEST(IsPowerOfTwo, CountsTwoAndAboveOnly) {
    for (std::int64_t n : {0, 1, 3, 6, -4}) EXPECT_FALSE(dsp::is_power_of_two(n)) << n;
    for (std::int64_t n : {2, 4, 65536}) EXPECT_TRUE(dsp::is_power_of_two(n)) << n;
}

TEST(BitReverseIndices, MirrorsTheLowBits) {
    // Eight entries use three bits: 1 is 001 and mirrors to 100, which is 4. Mirroring twice
    // restores the index, which the loop below checks for 1024 entries.
    EXPECT_EQ(dsp::bit_reverse_indices(8), (std::vector<std::size_t>{0, 4, 2, 6, 1, 5, 3, 7}));
    const auto rev = dsp::bit_reverse_indices(1024);
    for (std::size_t i = 0; i < rev.size(); ++i) EXPECT_EQ(rev[rev[i]], i);
}

TEST(FftLookupTable, ConstructorRefusesBadLengthsWithTheirMessages) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {3, "FFT length must be a power of 2, got 3."},
        {-8, "FFT length must be a power of 2, got -8."},
        {0, "FFT length must be a power of 2, got 0."},
        {2, "FFT length must be between 4 and 131072."},
        {262144, "FFT length must be between 4 and 131072."}};
    // The power-of-two message takes precedence: 0 and -8 are also out of range but report the
    // first rule, while 2 and 262144 pass it and reach the range message.
    for (const auto& [n, message] : cases) {
        try {
            dsp::FftLookupTable engine(n);
            ADD_FAILURE() << "length " << n << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    EXPECT_NO_THROW(dsp::FftLookupTable(4));
    EXPECT_NO_THROW(dsp::FftLookupTable(131072));
}

TEST(FftLookupTable, TablesHoldTheForwardTwiddles) {
    const dsp::FftLookupTable engine(16);
    ASSERT_EQ(engine.cos().size(), 16U);
    EXPECT_DOUBLE_EQ(engine.cos()[4], std::cos(std::numbers::pi / 2));
    // Index 4 of 16 is a quarter turn. The sine is stored negated, as the forward kernel needs, so
    // it reads -1 here and +1 at three quarters.
    EXPECT_DOUBLE_EQ(engine.sin()[4], -1.0);
    EXPECT_DOUBLE_EQ(engine.sin()[12], 1.0);
    EXPECT_EQ(engine.rev(), dsp::bit_reverse_indices(16));
}

// The engine must agree with the defining sum at every size, for the forward and the inverse.
TEST(FftLookupTable, MatchesTheNaiveDftInBothDirections) {
    for (std::size_t n = 4; n <= 2048; n *= 2) {
        const dsp::FftLookupTable engine(static_cast<std::int64_t>(n));
        const auto x = random_samples(n, static_cast<unsigned>(n));
        const std::vector<Complex> xc(x.begin(), x.end());
        const double tolerance = 1e-13 * static_cast<double>(n);
        EXPECT_LT(max_error(engine.transform(x), naive_dft(xc, -1.0)), tolerance) << n;

        std::vector<Complex> spectrum(n);
        const auto im = random_samples(n, static_cast<unsigned>(n + 1));
        // Independent imaginary parts give a spectrum without conjugate symmetry, so the inverse
        // is tested on general complex input and not only on spectra of real signals.
        for (std::size_t k = 0; k < n; ++k) spectrum[k] = {x[k], im[k]};
        auto expected = naive_dft(spectrum, +1.0);
        for (auto& v : expected) v /= static_cast<double>(n);
        EXPECT_LT(max_error(engine.inverse_transform(spectrum), expected), 1e-15 * static_cast<double>(n)) << n;
    }
}

TEST(FftLookupTable, TransformOfImpulseConstantEmptyAndLongInputs) {
    const std::size_t n = 64;
    const dsp::FftLookupTable engine(n);
    std::vector<double> impulse(n, 0.0);
    impulse[0] = 1.0;
    for (const Complex& v : engine.transform(impulse)) EXPECT_EQ(v, Complex(1.0, 0.0));

    const auto constant = engine.transform(std::vector<double>(n, 2.5));
    EXPECT_NEAR(constant[0].real(), 2.5 * n, 1e-12);
    for (std::size_t k = 1; k < n; ++k) EXPECT_LT(std::abs(constant[k]), 1e-12) << k;

    const auto empty = engine.transform({});
    ASSERT_EQ(empty.size(), n);
    for (const Complex& v : empty) EXPECT_EQ(v, Complex{});

    auto longer = random_samples(3 * n, 7);
    // Only the first 64 of the 192 samples count. Exact equality is fair because both calls then
    // work on identical input.
    const auto cut = engine.transform(longer);
    longer.resize(n);
    EXPECT_EQ(cut, engine.transform(longer));
}

TEST(FftLookupTable, InverseOfForwardGivesTheSamplesBack) {
    for (std::size_t n : {4U, 256U, 131072U}) {
        const dsp::FftLookupTable engine(static_cast<std::int64_t>(n));
        const auto x = random_samples(n, 3);
        const auto back = engine.inverse_transform(engine.transform(x));
        ASSERT_EQ(back.size(), n);
        double worst = 0.0;
        for (std::size_t m = 0; m < n; ++m) worst = std::max(worst, std::abs(back[m] - Complex(x[m], 0.0)));
        EXPECT_LT(worst, 1e-14 * std::log2(static_cast<double>(n))) << n;
    }
}

TEST(FftLookupTable, SpectraOfACosineOnBinThreeAndOfAnImpulse) {
    const std::size_t n = 32;
    const dsp::FftLookupTable engine(n);
    std::vector<double> cosine(n);
    for (std::size_t m = 0; m < n; ++m) cosine[m] = 2.0 * std::cos(2.0 * std::numbers::pi * 3.0 * m / n);
    const auto magnitude = engine.magnitude_spectrum(cosine);
    ASSERT_EQ(magnitude.bins.size(), n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        EXPECT_EQ(magnitude.bins[k], static_cast<double>(k));
        // The amplitude of 2 splits between bin 3 and its mirror, bin 29, so |X3| is 2 * 32 / 2 =
        // 32, and dividing by n gives 1. The mirror half is not folded in.
        EXPECT_NEAR(magnitude.magnitude[k], k == 3 ? 1.0 : 0.0, 1e-14) << k;
    }

    std::vector<double> impulse(n, 0.0);
    impulse[0] = 1.0;
    const auto periodogram = engine.periodogram_spectrum(impulse);
    EXPECT_EQ(periodogram.periodogram, std::vector<double>(n / 2 + 1, 1.0));

    // A short segment is zero-padded and still divided by the engine length.
    EXPECT_DOUBLE_EQ(engine.magnitude_spectrum(std::vector<double>(4, 1.0)).magnitude[0], 4.0 / n);

    const auto with_phase = engine.magnitude_phase_spectrum(cosine);
    EXPECT_EQ(with_phase.magnitude, magnitude.magnitude);
    EXPECT_NEAR(with_phase.phase[3], 0.0, 1e-9);  // bin 0 is rounding noise and shows its phase
}

TEST(FftLookupTable, AutocorrelationExamples) {
    const dsp::FftLookupTable engine(8);
    struct Case {
        std::vector<double> samples;
        bool remove_dc;
        std::vector<double> expected;
    };
    // Padding four samples to eight keeps lags 0 to 3 from wrapping around. Removing DC subtracts
    // sum² / 8 from each lag, not the mean from the samples: for 1, 2, 3, 4 that is 100 / 8 =
    // 12.5, so 30 becomes 17.5 and 4 becomes -8.5.
    const std::vector<Case> cases = {{{1, 1, 1, 1}, false, {4, 3, 2, 1}},
                                     {{1, 1, 1, 1}, true, {2, 1, 0, -1}},
                                     {{1, 2, 3, 4}, false, {30, 20, 11, 4}},
                                     {{1, 2, 3, 4}, true, {17.5, 7.5, -1.5, -8.5}}};
    for (const auto& c : cases) {
        const auto result = engine.autocorrelation(c.samples, 4, c.remove_dc);
        EXPECT_EQ(result.lags, (std::vector<double>{0, 1, 2, 3}));
        ASSERT_EQ(result.values.size(), 4U);
        for (std::size_t m = 0; m < 4; ++m) EXPECT_NEAR(result.values[m], c.expected[m], 1e-12) << m;
    }
    const std::vector<double> pair = {1, 2};
    EXPECT_TRUE(engine.autocorrelation(pair, 0).values.empty());
    EXPECT_TRUE(engine.autocorrelation(pair, -3).lags.empty());
    // A request for 100 lags is capped at the engine length of 8.
    EXPECT_EQ(engine.autocorrelation(pair, 100).values.size(), 8U);
}

TEST(DftPhaseDegrees, QuadrantsZerosAndSignedZeros) {
    // Angles lie above -180 and up to 180. A plain atan2 would give -180 for the pairs at indices
    // 6 and 7, whose imaginary part is -0.0; the expected results are 180 for the negative real
    // part and 0 for the zero pair.
    const std::vector<double> re = {-1, 0, -1, 1, 0, 0, -1, -0.0, 1, 0};
    const std::vector<double> im = {0, -1, -1, 1, 0, 1, -0.0, -0.0, -1, -0.0};
    const std::vector<double> expected = {180, -90, -135, 45, 0, 90, 180, 0, -45, 0};
    const auto phase = dsp::dft_phase_degrees(re, im);
    ASSERT_EQ(phase.size(), expected.size());
    for (std::size_t k = 0; k < phase.size(); ++k) EXPECT_DOUBLE_EQ(phase[k], expected[k]) << k;
    EXPECT_THROW(dsp::dft_phase_degrees(std::vector<double>{1.0}, {}), std::invalid_argument);
}

}  // namespace
