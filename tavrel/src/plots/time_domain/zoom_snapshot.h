#pragma once
// The view a zoom returns to: saved at the first successful zoom, restored when zoom is cleared.

namespace tavrel {

struct ZoomSnapshot {
    long long start = 0;
    long long n = 2;
    bool auto_y = true;
    double ymin = -1.0;
    double ymax = 1.0;
    double y_base_lo = -1.0;
    double y_base_hi = 1.0;
    bool sliding = false;
};

}  // namespace tavrel
