/*
 * Keeps a window's start and length within bounds and reports whether a request changed them.
 * Steps and drags go through move_to, the one place that clamps and writes _start, while set_n
 * changes the length and leaves the start alone.
 */
#include "plots/segment/sliding_segment.h"

#include <algorithm>

#include "plots/segment/limits.h"

namespace tavrel {

SlidingSegment::SlidingSegment(std::size_t length, long long n, long long min_n, long long max_n)
    : _length(length), _min_n(min_n), _max_n(max_n), _n(std::clamp(n, min_n, max_n)) {}

long long SlidingSegment::max_start() const noexcept {
    return std::max(0LL, static_cast<long long>(_length) - 1);
}

long long SlidingSegment::hop(int advance_percent) const {
    return hop_samples(_n, advance_percent);
}

bool SlidingSegment::set_n(long long n) {
    const long long bounded = std::clamp(n, _min_n, _max_n);
    if (bounded == _n) return false;
    _n = bounded;
    return true;
}

bool SlidingSegment::move_to(long long start) {
    const long long bounded = std::clamp(start, 0LL, max_start());
    if (bounded == _start) return false;
    _start = bounded;
    return true;
}

bool SlidingSegment::step_forward(int advance_percent) {
    return move_to(std::min(_start + hop(advance_percent), max_start()));
}

bool SlidingSegment::step_backward(int advance_percent) {
    return move_to(_start - hop(advance_percent));
}

bool SlidingSegment::drag_by(long long shift) {
    // shift is the whole distance since begin_drag, not the latest increment, so clamping at an
    // edge loses nothing when the drag turns back.
    return move_to(_drag_origin + shift);
}

std::string SlidingSegment::status_text(int advance_percent) const {
    return segment_status_text(_start, _n, _length, hop(advance_percent), advance_percent);
}

std::string segment_status_text(long long start, long long n, std::size_t length, long long hop, int advance_percent) {
    const auto len = static_cast<long long>(length);
    // The last index stops at the data's end: start 90 with n = 20 of 100 samples shows 90–99.
    // With no samples the outer max keeps it from falling below start.
    const long long last = std::max(start, std::min(start + n, len) - 1);
    return "Samples " + std::to_string(start) + "\u2013" + std::to_string(last) + " of " + std::to_string(len) +
           "  |  N=" + std::to_string(n) + "  |  hop=" + std::to_string(hop) + " (" + std::to_string(advance_percent) +
           "% of N)";
}

}  // namespace tavrel
