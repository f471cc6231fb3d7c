#pragma once
// The rules of a manual vertical range, apart from any widget: seeding from the data shown and
// the Gain nudge.

#include <optional>

#include "plots/samples/channel_samples.h"

namespace tavrel {

struct YLimits {
    double lo = -1.0;
    double hi = 1.0;
};

/// The extremes as a range that has a span: −1 … 1 when nothing was found, a flat run at v
/// widened to v ± 1 when v is 0, else to v ± 5 % of |v|.
YLimits widened_range(const SampleRange& range);

/// The range after one Gain step (direction +1 or −1): the half-span grows or shrinks by half of
/// gain percent of the seeded span around the centre, never below 0.5 % of the seeded span.
/// Nothing when the seeded span is not positive.
std::optional<YLimits> nudged_range(const YLimits& current, const YLimits& seeded, int gain_percent,
                                    int direction);

}  // namespace tavrel
