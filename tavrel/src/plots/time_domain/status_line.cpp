#include "plots/time_domain/status_line.h"

#include <algorithm>

#include "plots/common/rates.h"

namespace tavrel {

std::string time_domain_status_line(const TimeDomainStatus& s) {
    const long long len = static_cast<long long>(s.max_len);
    const long long a = s.start;
    const long long b = std::max(a, std::min(a + s.n, len) - 1);
    std::string line = "Samples " + std::to_string(a) + "\u2013" + std::to_string(b) + " of " + std::to_string(len);
    line += "  |  N=" + std::to_string(s.n);
    line += "  |  hop=" + std::to_string(s.hop) + " (" + std::to_string(s.advance_percent) + "% of N)";
    line += s.discrete ? "  |  discrete" : "  |  continuous";
    line += s.overlay ? "  |  overlay" : "  |  stacked";
    line += s.show_time ? "  |  time (s)" : "  |  sample index";
    line += rates_status_part(s.rates);
    if (s.zoomed) line += "  |  zoomed";
    return line;
}

}  // namespace tavrel
