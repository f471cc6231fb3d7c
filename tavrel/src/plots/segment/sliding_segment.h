#pragma once
// The segment a plot window shows, apart from any widget: N samples from a start, moved by hops
// (stepping and sliding) and by drags, within the longest channel.

#include <cstddef>
#include <string>

namespace tavrel {

class SlidingSegment {
  public:
    /// length: samples of the longest channel; n is held within [min_n, max_n].
    SlidingSegment(std::size_t length, long long n, long long min_n, long long max_n);

    long long start() const noexcept { return _start; }
    long long n() const noexcept { return _n; }
    std::size_t length() const noexcept { return _length; }
    /// The last sample: the segment may run past the end of the shorter channels and the data.
    long long max_start() const noexcept;
    /// N × advance percent / 100, rounded half to even, at least one sample.
    long long hop(int advance_percent) const;

    /// Halving keeps N at its minimum or above; doubling at its maximum or below.
    bool can_halve() const noexcept { return _n / 2 >= _min_n; }
    bool can_double() const noexcept { return _n <= _max_n / 2; }
    /// N within its bounds. Whether it changed.
    bool set_n(long long n);
    /// The start within [0, max_start]. Whether it moved.
    bool move_to(long long start);
    /// One hop on. False, without moving, at the largest start: sliding then switches itself off.
    bool step_forward(int advance_percent);
    /// One hop back, never before the first sample. Whether it moved.
    bool step_backward(int advance_percent);
    /// A drag moves the segment by its shift from where the drag began.
    void begin_drag() noexcept { _drag_origin = _start; }
    bool drag_by(long long shift);

    /// "Samples a–b of length  |  N=n  |  hop=h (p% of N)", the head of both status lines.
    std::string status_text(int advance_percent) const;

  private:
    std::size_t _length;
    long long _min_n;
    long long _max_n;
    long long _n;
    long long _start = 0;
    long long _drag_origin = 0;
};

/// The head of a status line for a segment of n samples from start with the given hop.
std::string segment_status_text(long long start, long long n, std::size_t length, long long hop, int advance_percent);

}  // namespace tavrel
