#pragma once
// The vertical range of a window's time plots, apart from any widget: automatic, or manual
// limits seeded from the data shown and nudged by the Gain steps.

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
std::optional<YLimits> nudged_range(const YLimits& current, const YLimits& seeded, int gain_percent, int direction);

/// Automatic, or manual limits with the range they were seeded with: the Gain steps' measure.
class YRange {
  public:
    struct State {
        bool automatic = true;
        YLimits manual;
        YLimits seeded;
    };

    explicit YRange(bool automatic) { _state.automatic = automatic; }

    bool automatic() const noexcept { return _state.automatic; }
    const YLimits& manual() const noexcept { return _state.manual; }
    const State& state() const noexcept { return _state; }

    /// The manual limits and their measure from the extremes shown.
    void seed(const SampleRange& shown);
    /// Switching to manual seeds the limits from the extremes shown.
    void set_automatic(bool automatic, const SampleRange& shown);
    /// Limits typed in; a max at or below the min becomes min + 1. Whether the max was repaired.
    bool set_manual(double lo, double hi);
    /// One Gain step (direction +1 or −1). False, changing nothing, while automatic or when the
    /// seeded span is not positive.
    bool nudge(int gain_percent, int direction);
    /// Back to a saved state; an automatic one keeps the manual limits as they are.
    void restore(const State& state);

  private:
    State _state;
};

}  // namespace tavrel
