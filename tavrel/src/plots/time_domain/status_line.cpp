/*
 * Joins the segment text, the display modes, the sampling-rate part and an optional zoom mark into
 * one line, working from nothing but the status passed in.
 */
#include "plots/time_domain/status_line.h"

#include "plots/common/rates.h"
#include "plots/segment/sliding_segment.h"

namespace tavrel {

std::string time_domain_status_line(const TimeDomainStatus& s) {
    std::string line = segment_status_text(s.start, s.n, s.max_len, s.hop, s.advance_percent);
    line += s.discrete ? "  |  discrete" : "  |  continuous";
    line += s.overlay ? "  |  overlay" : "  |  stacked";
    line += s.show_time ? "  |  time (s)" : "  |  sample index";
    line += rates_status_part(s.rates);
    if (s.zoomed) line += "  |  zoomed";
    return line;
}

}  // namespace tavrel
