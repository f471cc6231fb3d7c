#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>

#include "dsp/solvers.h"
#include "dsp/windows_class.h"
#include "inverse_dft.h"
#include "window_length.h"

namespace dsp {

namespace {

void check_polynomial(std::int64_t M, double alpha) {
    if (alpha < 0.0 && std::floor(alpha) == alpha) {
        throw std::invalid_argument("UltraSphericalPoly: alpha cannot be a negative integer");
    }
    if (M < 0) {
        throw std::invalid_argument("UltraSphericalPoly: degree M must be at least 0, got " + std::to_string(M));
    }
}

// The recurrence as written, with no guard against overflow (callers rely on seeing inf/NaN).
double gegenbauer_recurrence(double x, std::int64_t M, double alpha) {
    double previous = 1.0;
    if (M == 0) return previous;
    double current = alpha == 0.0 ? x : 2.0 * alpha * x;
    for (std::int64_t m = 2; m <= M; ++m) {
        const double next = alpha == 0.0 ? 2.0 * x * current - previous
                                         : (2.0 * (static_cast<double>(m) + alpha - 1.0) * x * current -
                                            (static_cast<double>(m) + 2.0 * alpha - 2.0) * previous) /
                                               static_cast<double>(m);
        previous = current;
        current = next;
    }
    return alpha == 0.0 ? (2.0 / static_cast<double>(M)) * current : current;
}

// (2/M)·T_M(x) in closed form: finite wherever the value itself is, and O(1) per point, so the
// Dolph–Chebyshev window works at every length (the recurrence overflows beyond 1 from about
// degree 3000 on, and costs O(M) per point).
double scaled_chebyshev(double x, std::int64_t M) {
    if (M == 0) return 1.0;
    const double degree = static_cast<double>(M);
    double t;
    if (std::fabs(x) <= 1.0) {
        t = std::cos(degree * std::acos(x));
    } else {
        t = std::cosh(degree * std::acosh(std::fabs(x)));
        if (x < 0.0 && M % 2 == 1) t = -t;
    }
    return (2.0 / degree) * t;
}

// USP as the window construction evaluates it: closed form for alpha = 0, recurrence otherwise.
std::function<double(double)> usp_for_window(std::int64_t M, double alpha) {
    check_polynomial(M, alpha);
    if (alpha == 0.0) return [M](double x) { return scaled_chebyshev(x, M); };
    const double sign = alpha < 0.0 ? -1.0 : 1.0;
    return [M, alpha, sign](double x) { return sign * gegenbauer_recurrence(x, M, alpha); };
}

double x0_for(double RdB, std::int64_t M, double alpha, const std::function<double(double)>& usp) {
    const double xl = Windows_Class::EstZero(2, M, alpha);
    const double xu = 1.0;
    // The first side lobe lies between the two largest zeros, an interval of width about
    // (π/M)² just below 1. The minimiser's relative tolerance √ε·|x| exceeds that width from
    // M of a few hundred on, and it would stop at its first probe with a side lobe off by up to
    // several per cent; so it searches the offset u = x − xl, whose scale is the interval's own.
    // The minimum sought is the same.
    const BoundedMinimum offset =
        _fminbnd([&usp, xl](double u) { return usp(xl + u); }, 0.0, xu - xl, SOLVER_TOLERANCE);
    const BoundedMinimum lobe{xl + offset.x, offset.fx};
    // NaN extremes fail too: a side lobe must be a real, negative interior minimum.
    if (offset.x == 0.0 || offset.x == xu - xl || !(lobe.fx < 0.0)) {
        throw std::runtime_error("UltraSphericalx0: Failed to find a minimum");
    }
    const double target = std::pow(10.0, RdB / 20.0) * std::fabs(lobe.fx);
    return _fzero([&usp, target](double x) { return usp(x) - target; }, 1.0, SOLVER_TOLERANCE);
}

}  // namespace

double Windows_Class::UltraSphericalPoly(double x, std::int64_t M, double alpha) {
    check_polynomial(M, alpha);
    return gegenbauer_recurrence(x, M, alpha);
}

std::vector<double> Windows_Class::UltraSphericalPoly(std::span<const double> x, std::int64_t M, double alpha) {
    check_polynomial(M, alpha);
    std::vector<double> out(x.size());
    std::transform(x.begin(), x.end(), out.begin(), [&](double v) { return gegenbauer_recurrence(v, M, alpha); });
    return out;
}

double Windows_Class::USP(double x, std::int64_t M, double alpha) {
    const double p = UltraSphericalPoly(x, M, alpha);
    return alpha < 0.0 ? -p : p;
}

std::vector<double> Windows_Class::USP(std::span<const double> x, std::int64_t M, double alpha) {
    std::vector<double> p = UltraSphericalPoly(x, M, alpha);
    if (alpha < 0.0) {
        for (double& v : p) v = -v;
    }
    return p;
}

double Windows_Class::USP_R(double x, std::int64_t M, double alpha, double RM) {
    return USP(x, M, alpha) - RM;
}

std::vector<double> Windows_Class::USP_R(std::span<const double> x, std::int64_t M, double alpha, double RM) {
    std::vector<double> p = USP(x, M, alpha);
    for (double& v : p) v -= RM;
    return p;
}

double Windows_Class::EstZero(std::int64_t k, std::int64_t M, double alpha) {
    if (M == 0) throw std::domain_error("EstZero: division by zero (degree M = 0)");
    const double kk = static_cast<double>(k);
    const double z0 = std::cos(std::numbers::pi * (kk - 0.5) / static_cast<double>(M));
    const double z1 = std::cos(std::numbers::pi * kk / static_cast<double>(M + 1));
    const double denominator = alpha * z0 + (1.0 - alpha) * z1;
    if (denominator == 0.0) throw std::domain_error("EstZero: division by zero");
    return z0 * z1 / denominator;
}

double Windows_Class::UltraSphericalx0(double RdB, std::int64_t M, double alpha) {
    return x0_for(RdB, M, alpha, usp_for_window(M, alpha));
}

std::vector<double> Windows_Class::UltraSpherical_Win(std::int64_t N, double RdB, double alpha) {
    const std::size_t L = detail::checked_window_length(N, 1);
    // One or two points leave no side lobe to place.
    if (L <= 2) return std::vector<double>(L, 1.0);
    const auto M = static_cast<std::int64_t>(L) - 1;
    const auto usp = usp_for_window(M, alpha);
    const double x0 = x0_for(RdB, M, alpha, usp);
    const double sign = alpha < 0.0 ? -1.0 : 1.0;  // undoes USP's negation
    std::vector<std::complex<double>> H(L);
    for (std::size_t k = 0; k < L; ++k) {
        const double omega = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(L);
        const double amplitude = sign * usp(x0 * std::cos(omega / 2.0));
        const double phase = -omega * static_cast<double>(M) / 2.0;
        H[k] = amplitude * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    const std::vector<std::complex<double>> h = detail::inverse_dft(H);
    std::vector<double> w(L);
    // h is symmetric by construction; averaging each pair removes the asymmetry of rounding.
    for (std::size_t n = 0; n < (L + 1) / 2; ++n) w[n] = sign * 0.5 * (h[n].real() + h[L - 1 - n].real());
    detail::mirror_lower_half(w);
    return _scale_to_peak(std::move(w));
}

std::vector<double> Windows_Class::UltraSpherical_Plim_Win(std::int64_t N, double alpha, bool normwin) {
    const std::size_t L = detail::checked_window_length(N, 1);
    if (L == 1) return {1.0};
    // The end samples have t = ±1, where a smaller exponent would divide by zero.
    if (!(alpha >= 0.5)) {
        throw std::invalid_argument("UltraSpherical_Plim_Win: alpha must be at least 0.5, got " +
                                    std::to_string(alpha));
    }
    std::vector<double> w(L);
    const double h = static_cast<double>(L - 1) / 2.0;
    for (std::size_t k = 0; k <= static_cast<std::size_t>(std::floor(h)); ++k) {
        const double t = (static_cast<double>(k) - h) / h;
        w[k] = std::pow(1.0 - t * t, alpha - 0.5);
    }
    detail::mirror_lower_half(w);
    return normwin ? _scale_to_peak(std::move(w)) : w;
}

}  // namespace dsp
