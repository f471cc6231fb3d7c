#pragma once
// Scalar solvers of Brent's kind used to place the ultraspherical window's x0.

#include <functional>

namespace dsp {

inline constexpr double SOLVER_TOLERANCE = 1e-14;
inline constexpr int SOLVER_MAX_ROUNDS = 500;

struct BoundedMinimum {
    double x;
    double fx;
};

// A local minimum of f on [ax, bx]: golden-section search with parabolic interpolation.
// Running out of rounds is not an error: the best point so far is returned.
BoundedMinimum _fminbnd(const std::function<double(double)>& f, double ax, double bx, double xtol = SOLVER_TOLERANCE,
                        int maxfun = SOLVER_MAX_ROUNDS);

// A root of f near x0: an outward search for a sign change, then Brent's method.
// Throws std::runtime_error "UltraSphericalx0: Failed to bracket a root" when no sign change
// turns up within maxiter outward steps.
double _fzero(const std::function<double(double)>& f, double x0, double xtol = SOLVER_TOLERANCE,
              int maxiter = SOLVER_MAX_ROUNDS);

}  // namespace dsp
