/*
 * Designs a flat-top window of 2N + 1 points by solving for its cosine coefficients instead of
 * reading them from a table. Each design condition becomes one row of a square linear system: unit
 * gain at chosen frequencies, flatness at zero frequency, and a smooth fall to zero at the ends.
 * The arguments are checked first, as the row indices rely on the condition count matching M + 1.
 * The solved coefficients are then evaluated at positions −N … N.
 */
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "cosine_series.h"
#include "dsp/windows_class.h"
#include "linear_solve.h"
#include "window_length.h"

namespace dsp {

namespace {

// More terms than this only add rows of n^(2r) sums that overflow for any useful length.
constexpr int MAX_EQUIRIPPLE_TERMS = 32;

void check_design(std::int64_t N, int M, int D0, int DN, std::size_t J) {
    if (N < 1 || N > MAX_WINDOW_LENGTH / 2) {
        throw std::invalid_argument("equiripple window: N must be between 1 and " +
                                    std::to_string(MAX_WINDOW_LENGTH / 2) + ", got " + std::to_string(N) + ".");
    }
    if (M < 0 || M >= MAX_EQUIRIPPLE_TERMS || D0 < 0 || DN < 0 || J == 0) {
        throw std::invalid_argument(
            "equiripple window: need at least one delt value, D0 >= 0, DN >= 0 and "
            "0 <= M < " +
            std::to_string(MAX_EQUIRIPPLE_TERMS) + ".");
    }
    // One condition per unknown keeps the last row index, J + D0 + DN, equal to M. With J = 1, D0
    // = 2 and DN = 1 there are 5 conditions, so M must be 4.
    if (static_cast<std::int64_t>(J) + 1 + D0 + DN != M + 1) {
        throw std::invalid_argument("equiripple window: the design conditions (" +
                                    std::to_string(static_cast<std::int64_t>(J) + 1 + D0 + DN) +
                                    ") must match the number of coefficients M + 1 (" + std::to_string(M + 1) + ").");
    }
}

// The rows of C that are sums over the positions: unit gain at each delt (rows 0 … J−1) and
// the flat top (rows J+1 … J+D0). The end rows need no sums.
void build_design_system(std::int64_t N, int M, int D0, std::span<const double> angles,
                         std::vector<std::vector<double>>& C) {
    const std::size_t J = angles.size();
    std::vector<double> basis(static_cast<std::size_t>(M) + 1);
    const double step = std::numbers::pi / static_cast<double>(N);
    // Every summand is even in n: add n = 0 once and n = 1 … N twice.
    for (std::int64_t n = 0; n <= N; ++n) {
        const double weight = n == 0 ? 1.0 : 2.0;
        const double position = static_cast<double>(n);
        detail::harmonics(step * position, basis);
        for (std::size_t j = 0; j < J; ++j) {
            const double gain = weight * std::cos(angles[j] * position);
            for (int m = 0; m <= M; ++m) C[j][m] += gain * basis[m];
        }
        double power = weight;
        for (int r = 1; r <= D0; ++r) {
            // This becomes weight·n^(2r). Setting those sums to zero cancels the even derivatives
            // of the transform at zero frequency; symmetry cancels the odd ones.
            power *= position * position;
            for (int m = 0; m <= M; ++m) C[J + r][m] += power * basis[m];
        }
    }
}

}  // namespace

EquirippleWindow Windows_Class::Flat_Top_Perfectly_Flat_Top_and_Equiripple_Win(std::int64_t N, int M, int D0, int DN,
                                                                               std::span<const double> delt,
                                                                               bool /*normwin*/) {
    const std::size_t J = delt.size();
    check_design(N, M, D0, DN, J);
    const auto size = static_cast<std::size_t>(M) + 1;
    const double points = static_cast<double>(2 * N + 1);

    std::vector<double> angles(J);
    // delt counts in bins of the 2N + 1 points: 0.5 with N = 10 gives π/21. The magnitudes must
    // differ, since cosine is even and equal ones produce identical rows.
    for (std::size_t j = 0; j < J; ++j) angles[j] = delt[j] * 2.0 * std::numbers::pi / points;

    std::vector<std::vector<double>> C(size, std::vector<double>(size, 0.0));
    std::vector<double> b(size, 0.0);
    for (std::size_t j = 0; j < J; ++j) b[j] = points;
    build_design_system(N, M, D0, angles, C);
    for (int m = 0; m <= M; ++m) {
        const double sign = m % 2 == 0 ? 1.0 : -1.0;
        // At n = ±N harmonic m equals (−1)^m, so row J makes the window zero there; the later
        // rows, weighted with m^(2r), do the same for its even derivatives.
        C[J][m] = sign;
        double power = 1.0;
        for (int r = 1; r <= DN; ++r) {
            power *= static_cast<double>(m) * static_cast<double>(m);
            C[J + D0 + r][m] = sign * power;
        }
    }

    EquirippleWindow result;
    result.a = detail::solve_dense(std::move(C), std::move(b));
    const auto count = static_cast<std::size_t>(2 * N + 1);
    result.w.resize(count);
    result.n.resize(count);
    const double step = std::numbers::pi / static_cast<double>(N);
    // Fills indices 0 … N, the middle included, before mirroring. Positions are centred on zero,
    // so the coefficients need no alternating signs.
    for (std::int64_t n = -N; n <= 0; ++n) {
        result.w[static_cast<std::size_t>(n + N)] =
            detail::cosine_series(result.a, std::cos(step * static_cast<double>(n)));
    }
    detail::mirror_lower_half(result.w);
    for (std::size_t i = 0; i < count; ++i) result.n[i] = static_cast<double>(static_cast<std::int64_t>(i) - N);
    return result;
}

}  // namespace dsp
