/*
 * Finds a minimum of a function inside an interval and a root near a starting point, without
 * derivatives. Both searches try a step from an interpolating curve and fall back on a fixed rule,
 * golden section or bisection, when that step is too long or leaves the interval. They carry the
 * last step in d and the one before it in e, which decides whether interpolation is still
 * converging. The root search first widens an interval around its start until the function changes
 * sign.
 */
#include "dsp/solvers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace dsp {

namespace {

// The golden-section fraction (3 − √5)/2 and the square root of the machine precision.
const double GOLDEN = (3.0 - std::sqrt(5.0)) / 2.0;
const double SQRT_EPSILON = std::sqrt(2.2e-16);
constexpr double ROOT_RELATIVE_TOLERANCE = 4.4e-16;

struct Point {
    double x;
    double fx;
};

// Chooses the next step of the minimiser: parabolic through x, v, u when that is safe, else golden.
void minimiser_step(const Point& x, const Point& v, const Point& u, double a, double b, double m, double tol1,
                    double& d, double& e) {
    const double tol2 = 2.0 * tol1;
    // In the first round e is 0, so the golden step is taken; x, v and u still coincide then and
    // define no parabola.
    if (std::fabs(e) > tol1) {
        double r = (x.x - v.x) * (x.fx - u.fx);
        double q = (x.x - u.x) * (x.fx - v.fx);
        double p = (x.x - u.x) * q - (x.x - v.x) * r;
        q = 2.0 * (q - r);
        if (q > 0.0) p = -p;
        q = std::fabs(q);
        r = e;
        e = d;
        // The parabola's step p / q counts only if it is shorter than half the step before last
        // and lands strictly between a and b.
        if (std::fabs(p) < std::fabs(q * r / 2.0) && q * (a - x.x) < p && p < q * (b - x.x)) {
            d = p / q;
            const double probe = x.x + d;
            // A probe almost on an end of the interval would tell little, so the step becomes tol1
            // towards the midpoint.
            if (probe - a < tol2 || b - probe < tol2) d = std::copysign(tol1, m - x.x);
            return;
        }
    }
    // The golden step goes into the longer side of x. With a = 0, b = 1 and x = 0.382, e is 0.618
    // and d is 0.236, so the next probe is at 0.618.
    e = x.x >= m ? a - x.x : b - x.x;
    d = GOLDEN * e;
}

}  // namespace

BoundedMinimum _fminbnd(const std::function<double(double)>& f, double ax, double bx, double xtol, int maxfun) {
    double a = ax;
    double b = bx;
    const double start = a + GOLDEN * (b - a);
    Point x{start, f(start)};
    Point v = x;  // second best
    Point u = x;  // previous second best
    double d = 0.0;
    double e = 0.0;
    for (int round = 0; round < maxfun; ++round) {
        const double m = (a + b) / 2.0;
        const double tol1 = SQRT_EPSILON * std::fabs(x.x) + xtol / 3.0;
        const double tol2 = 2.0 * tol1;
        // Equivalent to both ends lying within tol2 of x, so the interval as well as the last step
        // has to be small.
        if (std::fabs(x.x - m) <= tol2 - (b - a) / 2.0) break;
        minimiser_step(x, v, u, a, b, m, tol1, d, e);
        // The sign comes from d's sign bit, so a zero step probes to the right.
        const double t = x.x + std::copysign(std::max(std::fabs(d), tol1), d);
        const Point probe{t, f(t)};
        // A tie moves x to the new point. A not-a-number probe compares false and is handled as a
        // worse point, which only shrinks the interval.
        if (probe.fx <= x.fx) {
            if (t >= x.x)
                a = x.x;
            else
                b = x.x;
            u = v;
            v = x;
            x = probe;
        } else {
            if (t < x.x)
                a = t;
            else
                b = t;
            // While v still coincides with x it holds no separate point, so the probe takes its
            // place whatever its value.
            if (probe.fx <= v.fx || v.x == x.x) {
                u = v;
                v = probe;
            } else if (probe.fx <= u.fx || u.x == x.x || u.x == v.x) {
                u = probe;
            }
        }
    }
    return {x.x, x.fx};
}

namespace {

// Zero and not-a-number count as not positive.
bool positive(double value) {
    return value > 0.0;
}

struct Bracket {
    double a, fa, b, fb;
};

// Widens the interval by √2 per round, moving one end at a time and testing after each move. From
// x0 = 1, dx starts at 0.02 and the first ends tried are 0.972 and 1.028; x0 = 0 needs the fixed
// 0.02, as a fraction of it would stay zero.
Bracket bracket_root(const std::function<double(double)>& f, double x0, double fa, int maxiter) {
    double dx = x0 == 0.0 ? 0.02 : std::fabs(x0) / 50.0;
    Bracket br{x0, fa, x0, fa};
    for (int round = 0; round < maxiter; ++round) {
        if (positive(br.fa) != positive(br.fb)) return br;
        dx *= std::sqrt(2.0);
        br.a = x0 - dx;
        br.fa = f(br.a);
        if (positive(br.fa) != positive(br.fb)) return br;
        br.b = x0 + dx;
        br.fb = f(br.b);
    }
    throw std::runtime_error("UltraSphericalx0: Failed to bracket a root");
}

}  // namespace

double _fzero(const std::function<double(double)>& f, double x0, double xtol, int maxiter) {
    const double f0 = f(x0);
    if (f0 == 0.0) return x0;
    Bracket br = bracket_root(f, x0, f0, maxiter);
    double a = br.a, fa = br.fa, b = br.b, fb = br.fb;
    if (a > b) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    double c = a, fc = fa;
    double d = b - a, e = b - a;
    for (int round = 0; round < maxiter; ++round) {
        // Keeps the root between b and c. When the new b has the sign of c, the previous point a
        // has the other sign and replaces c.
        if (positive(fb) == positive(fc)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Makes b the end with the smaller residual. This leaves a equal to c, so the next
        // interpolation is a secant.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = ROOT_RELATIVE_TOLERANCE * std::fabs(b) + xtol / 2.0;
        const double m = (c - b) / 2.0;
        if (std::fabs(m) <= tol || fb == 0.0) return b;
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {  // secant
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {  // inverse quadratic interpolation
                const double qa = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * m * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            // Moves the sign into q so that p is not negative and the test below needs no
            // division.
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            // The step must stay within about three quarters of the way from b to c and be shorter
            // than half of e; otherwise the interval is bisected.
            if (2.0 * p < std::min(3.0 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = e = m;
            }
        } else {
            d = e = m;
        }
        a = b;
        fa = fb;
        // Moves by at least tol, towards c, so that a tiny step cannot stall the search at b.
        b = std::fabs(d) > tol ? b + d : b + std::copysign(tol, m);
        fb = f(b);
    }
    // Running out of rounds returns the latest point without an exception, unlike a failed
    // bracketing.
    return b;
}

}  // namespace dsp
