#pragma once
// Sums of cos(kθ) terms from a single cosine, by the Chebyshev recurrence
// cos(kθ) = 2·cos θ·cos((k−1)θ) − cos((k−2)θ).

#include <cmath>
#include <span>

namespace dsp::detail {

// cos(mθ) for m = 0 … out.size()−1.
inline void harmonics(double theta, std::span<double> out) {
    const double x = std::cos(theta);
    if (out.empty()) return;
    out[0] = 1.0;
    if (out.size() > 1) out[1] = x;
    for (std::size_t m = 2; m < out.size(); ++m) out[m] = 2.0 * x * out[m - 1] - out[m - 2];
}

// Σ c_k cos(kθ) for x = cos θ, summed in the order of k; at θ = 0 and θ = π every cos(kθ) is
// exactly ±1, so the ends and the centre of a window are the plain sums of its coefficients.
inline double cosine_series(std::span<const double> c, double x) {
    double previous = 1.0;
    double current = x;
    double sum = c.empty() ? 0.0 : c[0];
    for (std::size_t k = 1; k < c.size(); ++k) {
        if (k > 1) {
            const double next = 2.0 * x * current - previous;
            previous = current;
            current = next;
        }
        sum += c[k] * current;
    }
    return sum;
}

}  // namespace dsp::detail
