/*
 * Filters out unusable sampling rates and condenses the rest into one piece of status text.
 */
#include "plots/common/rates.h"

#include <cmath>
#include <set>

#include "kaldex/format.h"

namespace tavrel {

std::optional<double> usable_rate(const std::optional<double>& fs) {
    if (fs && std::isfinite(*fs) && *fs > 0.0) return fs;
    return std::nullopt;
}

std::string rates_status_part(const std::vector<std::optional<double>>& rates) {
    std::set<double> distinct;
    // Rounding merges rates that differ only by floating-point noise: 0.1 + 0.2 and 0.3 count as
    // one.
    for (const auto& fs : rates)
        if (fs) distinct.insert(std::round(*fs * 1e12) / 1e12);
    if (distinct.empty()) return {};
    if (distinct.size() > 1) return "  |  fs varies";
    return "  |  fs=" + kaldex::format_g(*distinct.begin()) + " Hz";
}

}  // namespace tavrel
