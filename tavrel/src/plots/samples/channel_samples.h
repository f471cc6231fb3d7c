#pragma once
// A channel's samples kept in their own element type, read as float64 only where a redraw
// needs them, with min/max summaries so that the extremes of millions of samples cost a few
// hundred reads.

#include <cstddef>
#include <vector>

#include "kaldex/array.h"

namespace tavrel {

/// Smallest and largest finite value of a run; empty when the run holds no finite value.
struct SampleRange {
    double lo = 0.0;
    double hi = 0.0;
    bool found = false;

    void merge(double value) noexcept;
    void merge(const SampleRange& other) noexcept;
};

class ChannelSamples {
  public:
    /// Samples per block of the finest summary: runs that start and end on its multiples are
    /// summarised without reading a sample.
    static constexpr std::size_t SUMMARY_BLOCK = 128;

    /// Flattens the array row-major; complex values count by magnitude.
    explicit ChannelSamples(const kaldex::Array& array);

    std::size_t size() const noexcept { return _array.size(); }
    /// Samples [begin, begin + count) as float64, as _as_float_vector gives them.
    std::vector<double> read(std::size_t begin, std::size_t count) const;
    /// Finite extremes of samples [begin, end).
    SampleRange min_max(std::size_t begin, std::size_t end) const;
    /// Finite extremes of every run [edges[c], edges[c + 1]) of non-decreasing edges, as min_max
    /// gives them: short runs in one loop over their samples, with no call per run.
    std::vector<SampleRange> run_extremes(const std::vector<std::size_t>& edges) const;
    /// Bytes held by the summaries (the samples themselves are shared, not copied).
    std::size_t summary_bytes() const noexcept;

  private:
    /// Extremes of one summary block; lo > hi when the block holds no finite value.
    struct Extremes {
        double lo;
        double hi;
    };

    static SampleRange expand(const Extremes& e) noexcept;
    SampleRange scan(std::size_t begin, std::size_t end) const;
    void build_levels();

    kaldex::Array _array;
    // _levels[k][i] summarises samples [i * block(k), (i + 1) * block(k)); full blocks only.
    std::vector<std::vector<Extremes>> _levels;
};

/// The array as one-dimensional float64 samples: complex values by magnitude, row-major
/// flattening. Shares the buffer (no copy) when the array already holds float64.
kaldex::Array _as_float_vector(const kaldex::Array& array);

/// The extremes of every channel over the n samples from start: what a segment shows.
SampleRange shown_range(const std::vector<ChannelSamples>& channels, long long start, long long n);

}  // namespace tavrel
