#pragma once
// Sampling rates of plot channels, found in each file's own parameters.

#include <optional>
#include <string>

#include "buffer/signal_file.h"

namespace tavrel {

/// Finds the rate of each channel of one opened file. Built once per listing, so what a whole
/// file shares (a timestamp vector, for one) is worked out once, not once per channel.
class SamplingRateFinder {
public:
    explicit SamplingRateFinder(const LoadedSignal& loaded);
    /// The rate in Hz of the named channel, finite and positive, or nothing.
    std::optional<double> rate_for(const std::string& channel_name) const;

private:
    const LoadedSignal& loaded_;
};

}  // namespace tavrel
