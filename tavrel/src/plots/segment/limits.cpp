/*
 * Derives the hop length and the sliding timer's interval, each with a lower bound.
 */
#include "plots/segment/limits.h"

#include <algorithm>

#include "plots/samples/rounding.h"

namespace tavrel {

long long hop_samples(long long n, int advance_percent) {
    // A tie goes to the even neighbour: 5 % of 50 is 2.5 and gives 2.
    return std::max(1LL, round_half_even(static_cast<double>(n) * advance_percent / 100.0));
}

int sliding_interval_ms(int hops_per_second) {
    const int hops = std::max(1, hops_per_second);
    return static_cast<int>(std::max<long long>(MIN_SLIDE_INTERVAL_MS, round_half_even(1000.0 / hops)));
}

}  // namespace tavrel
