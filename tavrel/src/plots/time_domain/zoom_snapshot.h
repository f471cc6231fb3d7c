#pragma once
// The view a zoom returns to: saved at the first successful zoom, restored when zoom is cleared.

#include "plots/segment/y_range.h"

namespace tavrel {

struct ZoomSnapshot {
    long long start = 0;
    long long n = 2;
    YRange::State y_range;
    bool sliding = false;
};

}  // namespace tavrel
