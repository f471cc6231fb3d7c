/*
 * Tests the bounded minimiser and the root finder on functions with known answers, including what
 * each does when its search runs out of steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "dsp/solvers.h"

namespace {

TEST(Fminbnd, FindsInteriorMinimaAndStopsWhenRoundsRunOut) {
    const auto parabola = [](double x) { return (x - 0.3) * (x - 0.3); };
    const auto found = dsp::_fminbnd(parabola, 0.0, 1.0);
    EXPECT_NEAR(found.x, 0.3, 1e-7);
    EXPECT_DOUBLE_EQ(found.fx, parabola(found.x));
    // Near a minimum the cosine changes only with the square of the offset, about 5e-15 at 1e-7,
    // so the position cannot be held to full double precision.
    EXPECT_NEAR(dsp::_fminbnd([](double x) { return std::cos(x); }, 3.0, 4.0).x, M_PI, 1e-7);
    // A minimum at an end is approached, never passed.
    const auto edge = dsp::_fminbnd([](double x) { return x; }, 2.0, 5.0);
    EXPECT_GE(edge.x, 2.0);
    EXPECT_LT(edge.x, 2.0 + 1e-6);
    const auto one_round = dsp::_fminbnd(parabola, 0.0, 1.0, 1e-14, 1);
    EXPECT_GT(std::fabs(one_round.x - 0.3), 1e-3);
}

TEST(Fzero, FindsRootsAndReportsAMissingBracket) {
    EXPECT_NEAR(dsp::_fzero([](double x) { return x * x - 2.0; }, 1.0), std::sqrt(2.0), 1e-14);
    EXPECT_EQ(dsp::_fzero([](double x) { return x - 3.0; }, 3.0), 3.0);
    EXPECT_NEAR(dsp::_fzero([](double x) { return std::exp(x) - 5.0; }, 0.0), std::log(5.0), 1e-14);
    int calls = 0;
    try {
        dsp::_fzero(
            [&calls](double x) {
                ++calls;
                return x * x + 1.0;
            },
            1.0);
        ADD_FAILURE() << "a positive function has no root";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "UltraSphericalx0: Failed to bracket a root");
    }
    // A failed search costs exactly 1 + 2 * 500 = 1001 evaluations; a change to the bracketing
    // steps shows up here.
    EXPECT_EQ(calls, 1 + 2 * 500);
    EXPECT_THROW(dsp::_fzero([](double) { return NAN; }, 1.0), std::runtime_error);
}

}  // namespace
