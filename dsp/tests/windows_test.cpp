/*
 * Checks the window functions at three levels: the catalogue that maps a kind and a length to
 * samples, the cache that keeps one built window for reuse, and the numerical designs beneath
 * them. Catalogue results are compared with tables from window_values.inc, and a parameterised
 * test sweeps each kind over thousands of lengths. The design tests call Windows_Class directly,
 * with closed forms, small worked examples and the inputs it must refuse. The catalogue and design
 * tests meet in flat_top_zemba, whose samples must equal an equiripple design, resampled where the
 * length is even.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dsp/windows.h"
#include "dsp/windows_class.h"

namespace {

// One reference row per window kind, with its samples at lengths 5 and 8. It has to be declared
// before the include below, whose tables use it.
struct WindowRow {
    std::string kind;
    std::vector<double> at5;
    std::vector<double> at8;
};

#include "window_values.inc"

// The size check comes first because the loop indexes both vectors. As a fatal assertion in a
// helper it leaves only this function, and the calling test goes on. A tolerance of 0.0 demands
// equal values.
void expect_values(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                   const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}

TEST(WindowCatalogue, KeysLabelsAndOrder) {
    ASSERT_EQ(dsp::WINDOW_TYPES.size(), 22U);
    ASSERT_EQ(WINDOW_ROWS.size(), dsp::WINDOW_TYPES.size());
    // Order matters as well as content: row i must describe catalogue entry i, so a new kind goes
    // at the same place in both lists.
    for (std::size_t i = 0; i < WINDOW_ROWS.size(); ++i) EXPECT_EQ(dsp::WINDOW_TYPES[i].key, WINDOW_ROWS[i].kind);
    EXPECT_EQ(dsp::WINDOW_TYPES[4].label, "Blackman\u2013Nuttall");
    EXPECT_EQ(dsp::WINDOW_TYPES[5].label, "4-term Blackman\u2013Harris");
    EXPECT_EQ(dsp::WINDOW_TYPES[19].label, "Perfectly flat-top / equiripple");
    EXPECT_EQ(dsp::window_label("hft95"), "HFT95 flat-top");
    EXPECT_EQ(dsp::window_label("ultraspherical_plim"), "Ultraspherical (Plim)");
    for (const char* unknown : {"", "hann", "HFT95", "rectangular "})
        EXPECT_EQ(dsp::window_label(unknown), "Rectangular") << unknown;
}

// One row per kind: the values at L = 5 and L = 8 from independent formulas (see reference/).
TEST(WindowCatalogue, EveryKindMatchesItsReferenceAtLengthsFiveAndEight) {
    for (const WindowRow& row : WINDOW_ROWS) {
        expect_values(dsp::build_window(row.kind, 5), row.at5, 1e-6, row.kind + " L=5");
        expect_values(dsp::build_window(row.kind, 8), row.at8, 1e-6, row.kind + " L=8");
    }
    expect_values(dsp::build_window("blackman_exact", 5), {0.006879, 0.349742, 1.0, 0.349742, 0.006879}, 1e-6, "exact");
    expect_values(dsp::build_window("flat_top_iso", 5), {-0.0028, -0.2538, 4.6392, -0.2538, -0.0028}, 1e-12, "iso");
    // The fours come from the seven-point design 0, 0, 0, 7, 0, 0, 0 stretched to eight samples.
    // Sample 3 falls at 3 * 6 / 7 = 2.571, so it takes 4/7 of the peak, which is 4.
    expect_values(dsp::build_window("flat_top_zemba", 8), {0, 0, 0, 4, 4, 0, 0, 0}, 1e-12, "zemba");
}

TEST(WindowCatalogue, EndsAndPeaksOfTheCosineSums) {
    for (const char* kind : {"nuttall", "hft90d", "hft116d", "hft144d", "hft196d", "hft223d", "hft248d"}) {
        const auto w = dsp::build_window(kind, 101);
        EXPECT_NEAR(w.front(), 0.0, 1e-6) << kind;
        EXPECT_NEAR(w.back(), 0.0, 1e-6) << kind;
    }
    EXPECT_NEAR(dsp::build_window("blackman", 64).front(), 0.006879, 1e-9);
    // An odd length puts index 50 exactly on the centre, where the peak can be compared. Flat-top
    // peaks lie well above 1 unless normalising is asked for, as in the last check.
    EXPECT_NEAR(dsp::build_window("hft70", 101)[50], 4.16344, 1e-12);
    EXPECT_NEAR(dsp::build_window("hft248d", 101)[50], 7.032470056, 1e-9);
    const auto normalised = dsp::Windows_Class::Flat_Top_ISO_Win(101, true);
    EXPECT_DOUBLE_EQ(*std::max_element(normalised.begin(), normalised.end()), 1.0);
}

// The time–frequency view asks for every segment length; every kind must give L finite
// values, symmetric to the bit, at each, including the lengths where a construction has no
// result. One test per kind, so that the kinds run in parallel under CTest.
class EveryLength : public testing::TestWithParam<dsp::WindowType> {};

// Compares mirrored pairs for exact equality, so a builder that computes both halves separately
// can fail on a last-bit difference. Fatal assertions stop a kind at its first bad length instead
// of reporting thousands of samples.
TEST_P(EveryLength, FiniteAndSymmetric) {
    const std::string_view kind = GetParam().key;
    std::vector<std::int64_t> lengths;
    for (std::int64_t L = 1; L <= 4100; ++L) lengths.push_back(L);
    for (std::int64_t L : {8192, 16384, 65536}) lengths.push_back(L);
    for (std::int64_t L : lengths) {
        const auto w = dsp::build_window(kind, L);
        ASSERT_EQ(w.size(), static_cast<std::size_t>(L)) << kind;
        for (double v : w) ASSERT_TRUE(std::isfinite(v)) << kind << " L=" << L;
        for (std::size_t i = 0; i < w.size() / 2; ++i) {
            ASSERT_EQ(w[i], w[w.size() - 1 - i]) << kind << " L=" << L << " i=" << i;
        }
    }
}

// The key becomes part of the test name. GoogleTest accepts only letters, digits and underscores
// there and needs unique names, so a new key has to follow the same pattern.
INSTANTIATE_TEST_SUITE_P(WindowCatalogue, EveryLength, testing::ValuesIn(dsp::WINDOW_TYPES),
                         [](const testing::TestParamInfo<dsp::WindowType>& row) { return std::string(row.param.key); });

TEST(Resample, KeepsEndsAndInterpolatesLinearly) {
    const std::vector<double> tent = {0, 1, 0};
    expect_values(dsp::_resample(tent, 5), {0, 0.5, 1, 0.5, 0}, 0.0, "to 5");
    // Both ends are kept, so the peak between them vanishes; with a target length of 1 only the
    // first sample remains.
    expect_values(dsp::_resample(tent, 2), {0, 0}, 0.0, "to 2");
    expect_values(dsp::_resample(tent, 1), {0}, 0.0, "to 1");
    expect_values(dsp::_resample(tent, 3), tent, 0.0, "same length");
    // An input with fewer than two values offers nothing to interpolate and gives ones, whatever
    // the value was: 7 does not come through.
    expect_values(dsp::_resample(std::vector<double>{7.0}, 4), {1, 1, 1, 1}, 0.0, "single value");
    expect_values(dsp::_resample(std::vector<double>{}, 2), {1, 1}, 0.0, "empty");
    expect_values(dsp::_resample(std::vector<double>{0, 3}, 4), {0, 1, 2, 3}, 1e-15, "ramp");
    EXPECT_THROW(dsp::_resample(tent, 0), std::invalid_argument);
}

TEST(DftWindowCache, KindsSamplesAndReuse) {
    dsp::DftWindowCache cache;
    EXPECT_EQ(cache.kind(), "rectangular");
    // Lengths below 1 are treated as 1.
    EXPECT_EQ(cache.samples(0), std::vector<double>{1.0});
    EXPECT_EQ(cache.samples(-5), std::vector<double>{1.0});

    cache.set_kind("hann");
    EXPECT_EQ(cache.kind(), "rectangular");

    cache.set_kind("hft95");
    EXPECT_EQ(cache.kind(), "hft95");
    EXPECT_EQ(cache.samples(1), std::vector<double>{1.0});
    const std::vector<double>* first = &cache.samples(1024);
    // The values are copied because the reference belongs to the cache, and the request for 512
    // samples below makes it rebuild.
    const std::vector<double> copy = *first;
    cache.set_kind("hft95");  // the kind in use: the samples survive
    EXPECT_EQ(&cache.samples(1024), first);
    EXPECT_EQ(cache.samples(1024), copy);
    EXPECT_EQ(cache.samples(1024), dsp::build_window("hft95", 1024));
    EXPECT_EQ(cache.samples(512).size(), 512U);  // another length rebuilds
    EXPECT_EQ(cache.samples(1024), copy);

    cache.set_kind("blackman");
    // Same length as the last request, so this fails if a change of kind does not discard the
    // stored samples.
    EXPECT_EQ(cache.samples(1024), dsp::build_window("blackman", 1024));
    cache.set_kind("not a kind");
    EXPECT_EQ(cache.kind(), "rectangular");
    EXPECT_EQ(cache.samples(3), std::vector<double>(3, 1.0));
}

TEST(EquirippleWindow, DesignExamples) {
    using dsp::Windows_Class;
    const std::vector<double> centre_gain = {0.0};
    const auto k3 = Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(3, 4, 2, 1, centre_gain);
    // The window is a cosine sum over these coefficients. At the centre they simply add up to 7,
    // and at the ends they alternate in sign: 7/6 - 7/3 + 49/24 - 7/6 + 7/24 = 0.
    expect_values(k3.a, {7.0 / 6, 7.0 / 3, 49.0 / 24, 7.0 / 6, 7.0 / 24}, 1e-12, "K=3 coefficients");
    expect_values(k3.w, {0, 0, 0, 7, 0, 0, 0}, 1e-12, "K=3 window");
    expect_values(k3.n, {-3, -2, -1, 0, 1, 2, 3}, 0.0, "K=3 positions");

    const auto k4 = Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(4, 4, 2, 1, centre_gain);
    expect_values(k4.w, {0, 0.096979, -0.581871, 1.454678, 7.060429, 1.454678, -0.581871, 0.096979, 0}, 1e-6, "K=4");
    double sum = 0.0;
    for (double v : k4.w) sum += v;
    // The samples sum to their count, 2 * 4 + 1 = 9, just as the K=3 window sums to 7.
    EXPECT_NEAR(sum, 9.0, 1e-12);

    const auto k511 = Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(511, 4, 2, 1, centre_gain);
    expect_values(k511.a, EQUIRIPPLE_511_COEFFICIENTS, 1e-10, "K=511 coefficients");
    EXPECT_NEAR(k511.w[511], EQUIRIPPLE_511_CENTRE, 1e-10);
    // A design always has an odd number of points, 2 * 511 + 1 = 1023. Length 1023 therefore uses
    // it unchanged, while the even length 1024 is interpolated from it.
    EXPECT_EQ(dsp::build_window("flat_top_zemba", 1024), dsp::_resample(k511.w, 1024));
    EXPECT_EQ(dsp::build_window("flat_top_zemba", 1023), k511.w);
}

TEST(EquirippleWindow, RefusesSingularAndIncompleteDesigns) {
    using dsp::Windows_Class;
    const std::vector<double> centre_gain = {0.0};
    // These sizes pass the argument checks and fail only in the solver, hence runtime_error and
    // not the invalid_argument expected below.
    for (std::int64_t N : {1, 2}) {
        try {
            Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(N, 4, 2, 1, centre_gain);
            ADD_FAILURE() << "N=" << N << " was solved";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Singular matrix");
        }
    }
    EXPECT_THROW(Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(8, 5, 2, 1, centre_gain),
                 std::invalid_argument);
    EXPECT_THROW(Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(8, 3, 2, 1, {}), std::invalid_argument);
    EXPECT_THROW(Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(0, 4, 2, 1, centre_gain),
                 std::invalid_argument);
    // Two gain conditions and one end condition fewer still make a square system.
    const std::vector<double> two_gains = {0.0, 0.5};
    const auto w = Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(20, 4, 1, 1, two_gains);
    EXPECT_EQ(w.w.size(), 41U);
}

TEST(UltrasphericalPlim, WeightFunctionExamples) {
    using dsp::Windows_Class;
    expect_values(Windows_Class::UltraSpherical_Plim_Win(5, 1.0), {0, 0.866025, 1, 0.866025, 0}, 1e-6, "L=5");
    // The weight is (1 - x²)^(alpha - 1/2), scaled to a peak of 1. At length 8 the second sample
    // has x = -5/7 and weight sqrt(24/49), the peak sqrt(48/49), and their ratio is sqrt(1/2) =
    // 0.707107.
    expect_values(Windows_Class::UltraSpherical_Plim_Win(8, 1.0), {0, 0.707107, 0.912871, 1, 1, 0.912871, 0.707107, 0},
                  1e-6, "L=8");
    expect_values(Windows_Class::UltraSpherical_Plim_Win(2, 1.0), {0, 0}, 0.0, "L=2");
    expect_values(Windows_Class::UltraSpherical_Plim_Win(1, 1.0), {1}, 0.0, "L=1");
    // With alpha = 1/2 the exponent is zero, so even the ends are 1. Below that it turns negative
    // and the weight at the ends would be infinite, which is why 0.25 is refused.
    expect_values(Windows_Class::UltraSpherical_Plim_Win(6, 0.5), std::vector<double>(6, 1.0), 0.0, "alpha=1/2");
    EXPECT_THROW(Windows_Class::UltraSpherical_Plim_Win(6, 0.25), std::invalid_argument);
}

TEST(UltrasphericalPolynomial, ClosedFormsAndRefusals) {
    using dsp::Windows_Class;
    for (double x : {-1.3, -0.4, 0.0, 0.7, 1.0, 2.5}) {
        // At alpha = 0 the usual recurrence start 2 * alpha * x would vanish, so the limit form
        // (2/n) * T_n is expected: 2/3 * T_3 here and 2x for degree 1.
        EXPECT_NEAR(Windows_Class::UltraSphericalPoly(x, 3, 0.0), 2.0 / 3.0 * (4 * x * x * x - 3 * x), 1e-12) << x;
        EXPECT_EQ(Windows_Class::UltraSphericalPoly(x, 0, 0.7), 1.0);
        EXPECT_NEAR(Windows_Class::UltraSphericalPoly(x, 1, 0.0), 2 * x, 1e-15);
        EXPECT_NEAR(Windows_Class::UltraSphericalPoly(x, 2, 1.0), 4 * x * x - 1, 1e-12);
    }
    const std::vector<double> xs = {0.2, 0.9};
    EXPECT_EQ(Windows_Class::USP(xs, 4, -0.5), (std::vector<double>{-Windows_Class::UltraSphericalPoly(0.2, 4, -0.5),
                                                                    -Windows_Class::UltraSphericalPoly(0.9, 4, -0.5)}));
    EXPECT_DOUBLE_EQ(Windows_Class::USP_R(0.9, 4, 1.0, 0.25), Windows_Class::UltraSphericalPoly(0.9, 4, 1.0) - 0.25);
    try {
        Windows_Class::UltraSphericalPoly(0.5, 3, -1.0);
        ADD_FAILURE() << "alpha = -1 was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "UltraSphericalPoly: alpha cannot be a negative integer");
    }
    EXPECT_NEAR(Windows_Class::EstZero(2, 3, 0.0), 0.0, 1e-15);
    // For alpha = 1 the zeros of degree 7 are cos(k * pi / 8), and k = 1 is the largest.
    EXPECT_DOUBLE_EQ(Windows_Class::EstZero(1, 7, 1.0), std::cos(std::acos(-1.0) / 8));
    EXPECT_THROW(Windows_Class::EstZero(1, 0, 0.0), std::domain_error);
}

TEST(UltrasphericalWindow, DolphChebyshevExamples) {
    using dsp::Windows_Class;
    expect_values(Windows_Class::UltraSpherical_Win(3, 60, 0), {0.501001, 1, 0.501001}, 1e-6, "L=3");
    expect_values(Windows_Class::UltraSpherical_Win(4, 60, 0), {0.34184, 1, 1, 0.34184}, 1e-5, "L=4");
    expect_values(Windows_Class::UltraSpherical_Win(8, 60, 0),
                  {0.068476, 0.303219, 0.686847, 1, 1, 0.686847, 0.303219, 0.068476}, 1e-6, "L=8");
    expect_values(Windows_Class::UltraSpherical_Win(1, 60, 0), {1}, 0.0, "L=1");
    expect_values(Windows_Class::UltraSpherical_Win(2, 60, 0), {1, 1}, 0.0, "L=2");
    // Degree 2 is even, so both signs solve 2x² - 1 = 1000, with x² = 500.5. The search ends on
    // the negative one, and this check pins that choice.
    EXPECT_NEAR(Windows_Class::UltraSphericalx0(60, 2, 0), -22.37, 0.01);  // the negative root
    // An attenuation of 60 dB is a ratio of 10^(60/20) = 1000, and T_M reaches 1000 at
    // cosh(acosh(1000) / M). The degree is one less than the window length, so 7 belongs to length
    // 8.
    for (std::int64_t M : {7, 1023, 4095, 65535}) {
        EXPECT_NEAR(Windows_Class::UltraSphericalx0(60, M, 0), std::cosh(std::acosh(1000.0) / static_cast<double>(M)),
                    1e-13)
            << M;
    }
    try {
        Windows_Class::UltraSphericalx0(60, 1, 0);
        ADD_FAILURE() << "degree 1 has no side lobe";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "UltraSphericalx0: Failed to find a minimum");
    }
}

// Beyond the lengths where the recurrence overflows, the closed form keeps the window exact.
TEST(UltrasphericalWindow, LongWindowsMatchAnIndependentDolphChebyshev) {
    for (const auto& [L, reference] : {std::pair{4096, CHEBYSHEV_4096}, std::pair{65536, CHEBYSHEV_65536}}) {
        const auto w = dsp::Windows_Class::UltraSpherical_Win(L, 60, 0);
        ASSERT_EQ(w.size(), static_cast<std::size_t>(L));
        // The reference holds chosen index and value pairs, not whole windows.
        for (const auto& [index, value] : reference) EXPECT_NEAR(w[index], value, 1e-6) << L << " [" << index << "]";
    }
}

TEST(UltrasphericalWindow, OtherAlphasUseTheRecurrence) {
    const auto w = dsp::Windows_Class::UltraSpherical_Win(33, 50, 0.5);
    EXPECT_DOUBLE_EQ(*std::max_element(w.begin(), w.end()), 1.0);
    // The class method is held to symmetry within 1e-12 here, whereas EveryLength demands exact
    // equality from build_window.
    for (std::size_t i = 0; i < w.size() / 2; ++i) EXPECT_NEAR(w[i], w[w.size() - 1 - i], 1e-12);
    EXPECT_THROW(dsp::Windows_Class::UltraSpherical_Win(16, 60, -2.0), std::invalid_argument);
    EXPECT_THROW(dsp::Windows_Class::UltraSpherical_Win(0, 60, 0.0), std::invalid_argument);
}

}  // namespace
