#pragma once
// Sampling rates as plot windows use them: which rates count, and how the status line names them.

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

/// The rate when it is present, finite and positive; else none.
std::optional<double> usable_rate(const std::optional<double>& fs);

/// "  |  fs={fs} Hz" for one distinct rate (to twelve decimal places), "  |  fs varies" for
/// several, nothing for none; absent rates are skipped.
std::string rates_status_part(const std::vector<std::optional<double>>& rates);

}  // namespace tavrel
