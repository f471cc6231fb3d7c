/*
 * Reads a channel's samples as doubles and finds the minimum and maximum of a run without visiting
 * each sample. The constructor flattens the array and builds levels of block summaries over it.
 * min_max then covers a run with the largest blocks that fit and scans only the ragged ends. Both
 * the building and the scanning go through for_each_real, so they share one conversion.
 */
#include "plots/plot_common_samples.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <type_traits>

namespace tavrel {
namespace {

// The first summary level covers 256 samples a block, each further level 16 blocks of the
// one below: summaries cost about 1/16 byte per sample.
constexpr std::size_t BASE_BLOCK = 256;
constexpr std::size_t LEVEL_FACTOR = 16;

// Samples per block: 256 at level 0, 4096 at level 1, 65536 at level 2.
std::size_t block_size(std::size_t level) {
    std::size_t size = BASE_BLOCK;
    for (std::size_t k = 0; k < level; ++k) size *= LEVEL_FACTOR;
    return size;
}

// The same conversion as Array::real_at, one element type at a time.
template <kaldex::DType D>
double to_real(const kaldex::storage_t<D>& v) {
    using kaldex::DType;
    if constexpr (D == DType::Bool) {
        return v != 0 ? 1.0 : 0.0;
    } else if constexpr (D == DType::Float16) {
        return kaldex::float16_to_double(v);
    } else if constexpr (D == DType::Complex64 || D == DType::Complex128) {
        return static_cast<double>(std::abs(v));
    } else if constexpr (D == DType::DateTime || D == DType::TimeDelta) {
        // A missing time becomes NaN, which SampleRange::merge skips, so it cannot stretch a
        // range.
        return v == kaldex::NOT_A_TIME ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v);
    } else {
        return static_cast<double>(v);
    }
}

// Calls f(value) for samples [begin, end), choosing the conversion once for the whole run.
template <class F>
void for_each_real(const kaldex::Array& array, std::size_t begin, std::size_t end, F&& f) {
    if (kaldex::is_generic(array.dtype())) {
        for (std::size_t i = begin; i < end; ++i) f(array.real_at(i));
        return;
    }
    kaldex::visit_fixed_dtype(array.dtype(), [&](auto tag) {
        constexpr kaldex::DType D = decltype(tag)::value;
        const auto values = array.values_of<D>();
        for (std::size_t i = begin; i < end; ++i) f(to_real<D>(values[i]));
    });
}

}  // namespace

void SampleRange::merge(double value) noexcept {
    // NaN and infinities are ignored; if nothing finite arrives, found stays false and lo and hi
    // carry no meaning.
    if (!std::isfinite(value)) return;
    if (!found) {
        lo = hi = value;
        found = true;
        return;
    }
    lo = std::min(lo, value);
    hi = std::max(hi, value);
}

void SampleRange::merge(const SampleRange& other) noexcept {
    if (!other.found) return;
    merge(other.lo);
    merge(other.hi);
}

ChannelSamples::ChannelSamples(const kaldex::Array& array)
    : _array(array.ndim() == 1 ? array : array.reshape({array.size()})) {
    build_levels();
}

std::vector<double> ChannelSamples::read(std::size_t begin, std::size_t count) const {
    // begin is clamped first so that the unsigned subtraction below cannot wrap. With 1000
    // samples, read(900, 500) returns 100 values and read(2000, 5) none.
    begin = std::min(begin, size());
    count = std::min(count, size() - begin);
    std::vector<double> out;
    out.reserve(count);
    for_each_real(_array, begin, begin + count, [&](double v) { out.push_back(v); });
    return out;
}

// Does not clamp: callers must keep end within size().
SampleRange ChannelSamples::scan(std::size_t begin, std::size_t end) const {
    SampleRange range;
    for_each_real(_array, begin, end, [&](double v) { range.merge(v); });
    return range;
}

void ChannelSamples::build_levels() {
    // Only whole blocks are summarised. 1000 samples give 3 blocks, and samples 768 to 999 are
    // scanned when asked for.
    const std::size_t blocks = size() / BASE_BLOCK;
    if (blocks < 2) return;
    std::vector<SampleRange> base(blocks);
    for (std::size_t i = 0; i < blocks; ++i) base[i] = scan(i * BASE_BLOCK, (i + 1) * BASE_BLOCK);
    _levels.push_back(std::move(base));
    // Each new level has at least two blocks: 10000 base blocks lead to levels of 625, 39 and 2.
    while (_levels.back().size() >= 2 * LEVEL_FACTOR) {
        // Refers into _levels, so the new level is filled completely before push_back may move the
        // storage.
        const auto& below = _levels.back();
        std::vector<SampleRange> level(below.size() / LEVEL_FACTOR);
        for (std::size_t i = 0; i < level.size(); ++i)
            for (std::size_t j = 0; j < LEVEL_FACTOR; ++j) level[i].merge(below[i * LEVEL_FACTOR + j]);
        _levels.push_back(std::move(level));
    }
}

// With 10000 samples, min_max(100, 9000) scans 100 to 255, merges 15 base blocks up to 4096, one
// level 1 block up to 8192 and 3 base blocks up to 8960, then scans the last 40 samples.
SampleRange ChannelSamples::min_max(std::size_t begin, std::size_t end) const {
    end = std::min(end, size());
    SampleRange range;
    std::size_t i = begin;
    while (i < end) {
        bool summarised = false;
        // The largest summary block that starts at i and ends inside the run.
        for (std::size_t level = _levels.size(); level-- > 0;) {
            const std::size_t block = block_size(level);
            if (i % block == 0 && i + block <= end && i / block < _levels[level].size()) {
                range.merge(_levels[level][i / block]);
                i += block;
                summarised = true;
                break;
            }
        }
        if (summarised) continue;
        // Scans no further than the next base block boundary, where a summary may apply again.
        // This is always past i, so the loop ends.
        const std::size_t next = std::min(end, (i / BASE_BLOCK + 1) * BASE_BLOCK);
        range.merge(scan(i, next));
        i = next;
    }
    return range;
}

std::size_t ChannelSamples::summary_bytes() const noexcept {
    std::size_t bytes = 0;
    for (const auto& level : _levels) bytes += level.size() * sizeof(SampleRange);
    return bytes;
}

}  // namespace tavrel
