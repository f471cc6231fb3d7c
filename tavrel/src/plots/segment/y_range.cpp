/*
 * Keeps the vertical limits of the plots: seed sets the manual limits and the reference span
 * together, and nudge then moves only the manual ones. Since the step is measured against the
 * seeded span, repeated steps change the range by equal amounts and do not compound.
 */
#include "plots/segment/y_range.h"

#include <algorithm>
#include <cmath>

namespace tavrel {
namespace {

constexpr double FLAT_RELATIVE_PAD = 0.05;
constexpr double MIN_HALF_SPAN = 0.005;

}  // namespace

YLimits widened_range(const SampleRange& range) {
    if (!range.found) return {};
    YLimits limits{range.lo, range.hi};
    if (limits.lo == limits.hi) {
        const double pad = limits.lo == 0.0 ? 1.0 : std::abs(limits.lo) * FLAT_RELATIVE_PAD;
        limits.lo -= pad;
        limits.hi += pad;
    }
    return limits;
}

std::optional<YLimits> nudged_range(const YLimits& current, const YLimits& seeded, int gain_percent, int direction) {
    const double span0 = seeded.hi - seeded.lo;
    // Written as a negation so that a NaN span is turned down too.
    if (!(span0 > 0.0)) return std::nullopt;
    const double step = std::max(1, gain_percent) / 100.0;
    const double centre = (current.lo + current.hi) / 2.0;
    // Seeded and current limits of -1 to 1 with a gain of 10 % and direction +1 give 1 + 0.1 * 2 /
    // 2 = 1.1, so -1.1 to 1.1.
    const double half =
        std::max((current.hi - current.lo) / 2.0 + direction * step * span0 / 2.0, MIN_HALF_SPAN * span0);
    return YLimits{centre - half, centre + half};
}

void YRange::seed(const SampleRange& shown) {
    _state.manual = _state.seeded = widened_range(shown);
}

void YRange::set_automatic(bool automatic, const SampleRange& shown) {
    _state.automatic = automatic;
    if (!automatic) seed(shown);
}

bool YRange::set_manual(double lo, double hi) {
    const bool repaired = hi <= lo;
    _state.manual = {lo, repaired ? lo + 1.0 : hi};
    return repaired;
}

bool YRange::nudge(int gain_percent, int direction) {
    if (_state.automatic) return false;
    const auto nudged = nudged_range(_state.manual, _state.seeded, gain_percent, direction);
    if (!nudged) return false;
    _state.manual = *nudged;
    return true;
}

void YRange::restore(const State& state) {
    if (state.automatic)
        _state.automatic = true;
    else
        _state = state;
}

}  // namespace tavrel
