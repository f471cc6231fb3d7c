/*
 * Builds symmetric windows as short cosine sums, each fixed by a constant table whose index is the
 * harmonic number. The public methods differ only in the table they pick and, for three flat-top
 * windows, in an optional rescaling; _cosine_window does the arithmetic for all of them. It
 * computes the first half of the samples and mirrors it into the second. No state is kept between
 * calls.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "cosine_series.h"
#include "dsp/windows_class.h"
#include "window_length.h"

namespace dsp {

namespace {

// The tables hold magnitudes only; _cosine_window supplies the alternating signs. These three
// numerators add up to 18608, which puts the centre of the window at 1.
constexpr std::array<double, 3> BLACKMAN_EXACT = {7938.0 / 18608.0, 9240.0 / 18608.0, 1430.0 / 18608.0};
constexpr std::array<double, 3> BLACKMAN = {0.42659, 0.49656, 0.076849};
constexpr std::array<double, 4> NUTTALL = {0.355768, 0.487396, 0.144232, 0.012604};
constexpr std::array<double, 4> BLACKMAN_NUTTALL = {0.3635819, 0.4891775, 0.1365995, 0.0106411};
constexpr std::array<double, 4> BLACKMAN_HARRIS_4 = {0.35875, 0.48829, 0.14128, 0.01168};
constexpr std::array<double, 7> BLACKMAN_HARRIS_7 = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                                                     0.06592544638803, 0.01081174209837, 0.00077658482522,
                                                     1.388721735e-05};
constexpr std::array<double, 5> LOW_SIDE_LOBE = {0.323215218, 0.471492057, 0.17553428, 0.028497078, 0.001261367};
// From here on the constant term is 1 instead of the whole sum, so the peak lies well above 1:
// these five add up to 4.6392, the value at the centre of an odd-length window.
constexpr std::array<double, 5> FLAT_TOP_ISO = {1.0, 1.933, 1.286, 0.388, 0.0322};
constexpr std::array<double, 5> FLAT_TOP_E_ISO = {1.0, 1.93293488969227, 1.28349769674027, 0.38130801681619,
                                                  0.02929730258511};
constexpr std::array<double, 6> FLAT_TOP_P401 = {
    1.0, 1.93774046310203, 1.32530734987255, 0.43206975880342, 0.04359135851569, 0.00015175580171};
constexpr std::array<double, 4> HFT70 = {1.0, 1.90796, 1.07349, 0.18199};
constexpr std::array<double, 5> HFT95 = {1.0, 1.9383379, 1.3045202, 0.402827, 0.0350665};
constexpr std::array<double, 5> HFT90D = {1.0, 1.942604, 1.340318, 0.440811, 0.043097};
constexpr std::array<double, 6> HFT116D = {1.0, 1.9575375, 1.4780705, 0.6367431, 0.1228389, 0.0066288};
constexpr std::array<double, 7> HFT144D = {1.0, 1.96760033, 1.57983607, 0.81123644, 0.22583558, 0.02773848, 0.0009036};
constexpr std::array<double, 9> HFT196D = {1.0,         1.97928042,  1.710288951, 1.081629853, 0.448734314,
                                           0.112376628, 0.015122992, 0.000871252, 1.1896e-05};
constexpr std::array<double, 10> HFT223D = {1.0,           1.98298997309, 1.75556083063, 1.19037717712, 0.56155440797,
                                            0.17296769663, 0.03233247087, 0.00324954578, 0.0001380104,  1.32725e-06};
constexpr std::array<double, 11> HFT248D = {1.0,
                                            1.985844164102,
                                            1.791176438506,
                                            1.282075284005,
                                            0.667777530266,
                                            0.240160796576,
                                            0.056656381764,
                                            0.008134974479,
                                            0.00062454465,
                                            1.9808998e-05,
                                            1.32974e-07};

}  // namespace

std::vector<double> _cosine_window(std::int64_t length, std::span<const double> coefficients) {
    // Zero and negative lengths also yield one sample, and returning here keeps the divisor L − 1
    // from being zero.
    if (length < 2) return {1.0};  // max(L, 1) ones
    const std::size_t L = detail::checked_window_length(length, 2);
    std::vector<double> signed_coefficients(coefficients.begin(), coefficients.end());
    for (std::size_t k = 1; k < signed_coefficients.size(); k += 2) signed_coefficients[k] = -signed_coefficients[k];
    std::vector<double> w(L);
    const double step = 2.0 * std::numbers::pi / static_cast<double>(L - 1);
    // The bound includes the middle sample of an odd length: L = 5 computes n = 0, 1, 2 and L = 4
    // computes n = 0, 1.
    for (std::size_t n = 0; n < (L + 1) / 2; ++n) {
        w[n] = detail::cosine_series(signed_coefficients, std::cos(step * static_cast<double>(n)));
    }
    detail::mirror_lower_half(w);
    return w;
}

// Divides by the largest sample found, not by the coefficient sum, because an even length has no
// sample at the exact centre. The maximum is signed, and negative samples near the ends are scaled
// by the same factor.
std::vector<double> _scale_to_peak(std::vector<double> window) {
    // On an empty range max_element returns end(), which must not be dereferenced.
    if (window.empty()) return window;
    const double peak = *std::max_element(window.begin(), window.end());
    if (peak != 0.0) {
        for (double& v : window) v /= peak;
    }
    return window;
}

namespace {

std::vector<double> scaled_to_peak_if(bool normwin, std::vector<double> window) {
    return normwin ? _scale_to_peak(std::move(window)) : window;
}

}  // namespace

std::vector<double> Windows_Class::Blackman_E_Win(std::int64_t L) {
    return _cosine_window(L, BLACKMAN_EXACT);
}
std::vector<double> Windows_Class::Blackman_Win(std::int64_t L) {
    return _cosine_window(L, BLACKMAN);
}
std::vector<double> Windows_Class::Nuttal_Win(std::int64_t L) {
    return _cosine_window(L, NUTTALL);
}
std::vector<double> Windows_Class::Blackman_Nuttal_Win(std::int64_t L) {
    return _cosine_window(L, BLACKMAN_NUTTALL);
}
std::vector<double> Windows_Class::Blackman_Harris_4th_Win(std::int64_t L) {
    return _cosine_window(L, BLACKMAN_HARRIS_4);
}
std::vector<double> Windows_Class::Blackman_Harris_7th_Win(std::int64_t L) {
    return _cosine_window(L, BLACKMAN_HARRIS_7);
}
std::vector<double> Windows_Class::Low_Side_Lobe_Win(std::int64_t L) {
    return _cosine_window(L, LOW_SIDE_LOBE);
}

// With normwin the largest sample becomes exactly 1; without it the values stay on the table's
// scale.
std::vector<double> Windows_Class::Flat_Top_ISO_Win(std::int64_t L, bool normwin) {
    return scaled_to_peak_if(normwin, _cosine_window(L, FLAT_TOP_ISO));
}
std::vector<double> Windows_Class::Flat_Top_E_ISO_Win(std::int64_t L, bool normwin) {
    return scaled_to_peak_if(normwin, _cosine_window(L, FLAT_TOP_E_ISO));
}
std::vector<double> Windows_Class::Flat_Top_P401_Win(std::int64_t L, bool normwin) {
    return scaled_to_peak_if(normwin, _cosine_window(L, FLAT_TOP_P401));
}

// The HFT windows take no normwin and keep the table's scale: at an odd length the centre is about
// 4.16 here and about 7.03 for HFT248D.
std::vector<double> Windows_Class::Flat_Top_HFT70_Win(std::int64_t L) {
    return _cosine_window(L, HFT70);
}
std::vector<double> Windows_Class::Flat_Top_HFT95_Win(std::int64_t L) {
    return _cosine_window(L, HFT95);
}
std::vector<double> Windows_Class::Flat_Top_HFT90D_Win(std::int64_t L) {
    return _cosine_window(L, HFT90D);
}
std::vector<double> Windows_Class::Flat_Top_HFT116D_Win(std::int64_t L) {
    return _cosine_window(L, HFT116D);
}
std::vector<double> Windows_Class::Flat_Top_HFT144D_Win(std::int64_t L) {
    return _cosine_window(L, HFT144D);
}
std::vector<double> Windows_Class::Flat_Top_HFT196D_Win(std::int64_t L) {
    return _cosine_window(L, HFT196D);
}
std::vector<double> Windows_Class::Flat_Top_HFT223D_Win(std::int64_t L) {
    return _cosine_window(L, HFT223D);
}
std::vector<double> Windows_Class::Flat_Top_HFT248D_Win(std::int64_t L) {
    return _cosine_window(L, HFT248D);
}

}  // namespace dsp
