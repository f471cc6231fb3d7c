/*
 * Turns a status struct into the text of the status line: visible samples, length, hop, display
 * modes, sampling rate and zoom. The rate part is left out without any rate, and differing rates
 * are reported as varying.
 */
#include "plots/time_domain_status_line.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "kaldex/format.h"

namespace tavrel {
namespace {

// Rates that agree to twelve decimal places are one rate.
std::string rates_part(const std::vector<std::optional<double>>& rates) {
    std::set<double> distinct;
    for (const auto& fs : rates)
        if (fs) distinct.insert(std::round(*fs * 1e12) / 1e12);
    if (distinct.empty()) return {};
    if (distinct.size() > 1) return "  |  fs varies";
    return "  |  fs=" + kaldex::format_g(*distinct.begin()) + " Hz";
}

}  // namespace

std::string time_domain_status_line(const TimeDomainStatus& s) {
    const long long len = static_cast<long long>(s.max_len);
    const long long a = s.start;
    // The last visible index, cut at the data's end: start 90, n 20 and length 100 give 99. The
    // outer max keeps it from falling below the start, so empty data reads 0 to 0.
    const long long b = std::max(a, std::min(a + s.n, len) - 1);
    std::string line = "Samples " + std::to_string(a) + "\u2013" + std::to_string(b) + " of " + std::to_string(len);
    line += "  |  N=" + std::to_string(s.n);
    line += "  |  hop=" + std::to_string(s.hop) + " (" + std::to_string(s.advance_percent) + "% of N)";
    line += s.discrete ? "  |  discrete" : "  |  continuous";
    line += s.overlay ? "  |  overlay" : "  |  stacked";
    line += s.show_time ? "  |  time (s)" : "  |  sample index";
    line += rates_part(s.rates);
    if (s.zoomed) line += "  |  zoomed";
    return line;
}

}  // namespace tavrel
