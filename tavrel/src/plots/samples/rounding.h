#pragma once
// The rounding every count of the plot windows uses.

#include <cmath>

namespace tavrel {

/// Rounds to the nearest integer, halves to even.
inline long long round_half_even(double value) {
    return static_cast<long long>(std::nearbyint(value));
}

}  // namespace tavrel
