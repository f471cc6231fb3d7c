#include "buffer/sampling_rate.h"

#include <cmath>

namespace tavrel {

SamplingRateFinder::SamplingRateFinder(const LoadedSignal& loaded) : loaded_(loaded) {}

std::optional<double> SamplingRateFinder::rate_for(const std::string&) const {
    // Raw files carry the rate the user gave; the searches of the other kinds come later.
    if (const auto* raw = std::get_if<kaldex::RawSignalFile>(&loaded_.data)) {
        if (std::isfinite(raw->fs) && raw->fs > 0) return raw->fs;
    }
    return std::nullopt;
}

}  // namespace tavrel
