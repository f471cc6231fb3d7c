/*
 * Finds the smallest and largest finite value of a run of samples without reading each one, and
 * converts samples to float64 on request. Construction flattens the array, then build_levels scans
 * it block by block and merges those extremes into ever coarser levels. A query in min_max walks
 * its run from left to right, taking whole blocks from the levels and scanning what they do not
 * cover. run_extremes sends long runs that way and loops over short ones directly. The levels
 * describe _array as it was at construction, so the samples must not change afterwards.
 */
#include "plots/samples/channel_samples.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <type_traits>

namespace tavrel {
namespace {

// The first summary level covers 128 samples a block, each further level 16 blocks of the
// one below: summaries cost about 1/8 byte per sample (6 % of int16 samples, 1.6 % of float64).
constexpr std::size_t BASE_SHIFT = 7;
constexpr std::size_t LEVEL_SHIFT = 4;
constexpr std::size_t BASE_BLOCK = std::size_t{1} << BASE_SHIFT;
constexpr std::size_t LEVEL_FACTOR = std::size_t{1} << LEVEL_SHIFT;
static_assert(BASE_BLOCK == ChannelSamples::SUMMARY_BLOCK);

// Base-two logarithm of a level's block length: level 0 gives 7 (128 samples), level 1 gives 11
// (2048), level 2 gives 15 (32768). Powers of two let min_max test alignment with a mask and find
// a block's index with a shift.
constexpr std::size_t level_shift(std::size_t level) {
    return BASE_SHIFT + LEVEL_SHIFT * level;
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
        // A missing time becomes NaN, which the finite tests drop; cast as it stands, the marker
        // would count as an ordinary number and distort the extremes.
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
    // The tag carries the element type as a compile-time constant, so to_real picks its branch
    // before the loop runs and not once per sample.
    kaldex::visit_fixed_dtype(array.dtype(), [&](auto tag) {
        constexpr kaldex::DType D = decltype(tag)::value;
        const auto values = array.values_of<D>();
        for (std::size_t i = begin; i < end; ++i) f(to_real<D>(values[i]));
    });
}

// Extremes of plain numbers in one pass the compiler can vectorise. NaN never wins a
// comparison, so it drops out by itself; infinite values are left to the careful path.
template <class T>
bool fast_extremes(const T* values, std::size_t n, SampleRange& range) {
    // An empty run counts as done and leaves range alone; values[0] below needs at least one
    // sample.
    if (n == 0) return true;
    // Eight independent running extremes: one comparison chain would wait on itself.
    constexpr std::size_t LANES = 8;
    T start_lo = values[0];
    T start_hi = values[0];
    // A float run may begin with NaN, which no comparison would ever replace, so the lanes start
    // from infinities that lose to the first finite sample.
    if constexpr (std::is_floating_point_v<T>) {
        start_lo = std::numeric_limits<T>::infinity();
        start_hi = -std::numeric_limits<T>::infinity();
    }
    T lanes_lo[LANES];
    T lanes_hi[LANES];
    std::fill(std::begin(lanes_lo), std::end(lanes_lo), start_lo);
    std::fill(std::begin(lanes_hi), std::end(lanes_hi), start_hi);
    std::size_t i = 0;
    for (; i + LANES <= n; i += LANES)
        for (std::size_t k = 0; k < LANES; ++k) {
            lanes_lo[k] = values[i + k] < lanes_lo[k] ? values[i + k] : lanes_lo[k];
            lanes_hi[k] = values[i + k] > lanes_hi[k] ? values[i + k] : lanes_hi[k];
        }
    // The samples left over go to lane 0: with n = 20, two rounds of eight cover 16 and this loop
    // takes the last 4.
    for (; i < n; ++i) {
        lanes_lo[0] = values[i] < lanes_lo[0] ? values[i] : lanes_lo[0];
        lanes_hi[0] = values[i] > lanes_hi[0] ? values[i] : lanes_hi[0];
    }
    T lo = start_lo;
    T hi = start_hi;
    for (std::size_t k = 0; k < LANES; ++k) {
        lo = lanes_lo[k] < lo ? lanes_lo[k] : lo;
        hi = lanes_hi[k] > hi ? lanes_hi[k] : hi;
    }
    if constexpr (std::is_floating_point_v<T>) {
        // An infinite end has two causes: either the run held only NaN and the starting values
        // survived, or an infinite sample won and hid the finite extreme behind it. The second
        // returns false with range untouched, and scan then reads the run again value by value.
        if (std::isinf(lo) || std::isinf(hi)) {
            if (lo > hi) return true;  // all NaN: nothing to merge
            return false;
        }
    }
    range.merge(static_cast<double>(lo));
    range.merge(static_cast<double>(hi));
    return true;
}

// Finite extremes of samples [begin, end) read through value(i), branch-free so that the
// compiler can vectorise it: NaN and infinite samples fail the magnitude test and never count.
template <class Value>
SampleRange finite_extremes(const Value& value, std::size_t begin, std::size_t end) {
    constexpr double LARGEST = std::numeric_limits<double>::max();
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (std::size_t i = begin; i < end; ++i) {
        const double v = value(i);
        const bool finite = std::abs(v) <= LARGEST;
        lo = finite && v < lo ? v : lo;
        hi = finite && v > hi ? v : hi;
    }
    // Without a finite sample lo stays at +infinity and hi at -infinity, so lo <= hi holds exactly
    // when at least one sample counted.
    return lo <= hi ? SampleRange{lo, hi, true} : SampleRange{};
}

}  // namespace

void SampleRange::merge(double value) noexcept {
    if (!std::isfinite(value)) return;
    // The first finite value sets both ends, because the default zeros are no data: merging 5 into
    // an empty range gives 5 to 5, not 0 to 5.
    if (!found) {
        lo = hi = value;
        found = true;
        return;
    }
    lo = std::min(lo, value);
    hi = std::max(hi, value);
}

void SampleRange::merge(const SampleRange& other) noexcept {
    // An empty range still carries lo = hi = 0; merging those would bring in a zero that no sample
    // had.
    if (!other.found) return;
    merge(other.lo);
    merge(other.hi);
}

ChannelSamples::ChannelSamples(const kaldex::Array& array)
    : _array(array.ndim() == 1 ? array : array.reshape({array.size()})) {
    build_levels();
}

std::vector<double> ChannelSamples::read(std::size_t begin, std::size_t count) const {
    // begin is clamped first so that size() - begin cannot wrap around. With 1000 samples,
    // read(990, 50) gives 10 values and read(2000, 5) gives none.
    begin = std::min(begin, size());
    count = std::min(count, size() - begin);
    std::vector<double> out;
    out.reserve(count);
    for_each_real(_array, begin, begin + count, [&](double v) { out.push_back(v); });
    return out;
}

// Needs begin <= end <= size(), since the length is an unsigned difference and the fast path reads
// through a raw pointer. Plain integers and floats try fast_extremes first; whatever that leaves
// undone goes through for_each_real.
SampleRange ChannelSamples::scan(std::size_t begin, std::size_t end) const {
    SampleRange range;
    bool done = false;
    const auto fast = [&](auto tag) {
        using T = kaldex::storage_t<decltype(tag)::value>;
        done = fast_extremes(_array.values<T>().data() + begin, end - begin, range);
    };
    using kaldex::DType;
    switch (_array.dtype()) {
        case DType::Int8:
            fast(std::integral_constant<DType, DType::Int8>{});
            break;
        case DType::Int16:
            fast(std::integral_constant<DType, DType::Int16>{});
            break;
        case DType::Int32:
            fast(std::integral_constant<DType, DType::Int32>{});
            break;
        case DType::Int64:
            fast(std::integral_constant<DType, DType::Int64>{});
            break;
        case DType::UInt8:
            fast(std::integral_constant<DType, DType::UInt8>{});
            break;
        case DType::UInt16:
            fast(std::integral_constant<DType, DType::UInt16>{});
            break;
        case DType::UInt32:
            fast(std::integral_constant<DType, DType::UInt32>{});
            break;
        case DType::UInt64:
            fast(std::integral_constant<DType, DType::UInt64>{});
            break;
        case DType::Float32:
            fast(std::integral_constant<DType, DType::Float32>{});
            break;
        case DType::Float64:
            fast(std::integral_constant<DType, DType::Float64>{});
            break;
        // Other types, such as half floats, complex values and times, must pass through to_real
        // before they can be compared, so done stays false.
        default:
            break;
    }
    if (!done) {
        range = SampleRange{};
        for_each_real(_array, begin, end, [&](double v) { range.merge(v); });
    }
    return range;
}

// Reverses compact in build_levels: the pair 1, -1 stored for a block without finite values
// becomes an empty range again, while a flat block with lo == hi remains a found one.
SampleRange ChannelSamples::expand(const Extremes& e) noexcept {
    return e.lo > e.hi ? SampleRange{} : SampleRange{e.lo, e.hi, true};
}

void ChannelSamples::build_levels() {
    // The division drops a partial block at the end, which min_max scans instead. Below 256
    // samples no level is built and each query reads the samples.
    const std::size_t blocks = size() / BASE_BLOCK;
    if (blocks < 2) return;
    const auto compact = [](const SampleRange& r) { return r.found ? Extremes{r.lo, r.hi} : Extremes{1.0, -1.0}; };
    std::vector<Extremes> base(blocks);
    for (std::size_t i = 0; i < blocks; ++i) base[i] = compact(scan(i * BASE_BLOCK, (i + 1) * BASE_BLOCK));
    _levels.push_back(std::move(base));
    // A level is added only if it gets at least two blocks. A million samples give 7812 base
    // blocks, then 488, then 30, where the loop stops because 30 < 32. The last 4 of the 7812 have
    // no parent block and are reached through the base level.
    while (_levels.back().size() >= 2 * LEVEL_FACTOR) {
        const auto& below = _levels.back();
        std::vector<Extremes> level(below.size() / LEVEL_FACTOR);
        for (std::size_t i = 0; i < level.size(); ++i) {
            SampleRange merged;
            for (std::size_t j = 0; j < LEVEL_FACTOR; ++j) merged.merge(expand(below[i * LEVEL_FACTOR + j]));
            level[i] = compact(merged);
        }
        // This may reallocate _levels and invalidate below, so it has to follow the last use of
        // that reference.
        _levels.push_back(std::move(level));
    }
}

// Takes the coarsest fitting block at each position. For [100, 5000) of a million samples it scans
// 100 to 128, takes 15 base blocks up to 2048, one block of 2048 up to 4096, 7 base blocks up to
// 4992, and scans the last 8 samples: 36 samples read for 4900 covered. An empty or reversed run,
// or one starting past the end, gives an empty range.
SampleRange ChannelSamples::min_max(std::size_t begin, std::size_t end) const {
    end = std::min(end, size());
    SampleRange range;
    std::size_t i = begin;
    while (i < end) {
        bool summarised = false;
        // The largest summary block that starts at i and ends inside the run.
        for (std::size_t level = _levels.size(); level-- > 0;) {
            const std::size_t shift = level_shift(level);
            const std::size_t block = std::size_t{1} << shift;
            if ((i & (block - 1)) == 0 && i + block <= end && (i >> shift) < _levels[level].size()) {
                range.merge(expand(_levels[level][i >> shift]));
                i += block;
                summarised = true;
                break;
            }
        }
        if (summarised) continue;
        // Scanning stops at the next base boundary, so the following round can use the summaries
        // again.
        const std::size_t next = std::min(end, (i / BASE_BLOCK + 1) * BASE_BLOCK);
        range.merge(scan(i, next));
        i = next;
    }
    return range;
}

std::vector<SampleRange> ChannelSamples::run_extremes(const std::vector<std::size_t>& edges) const {
    std::vector<SampleRange> ranges(edges.empty() ? 0 : edges.size() - 1);
    // Runs of two summary blocks or more take most of their extremes from the summaries.
    constexpr std::size_t LONG_RUN = 2 * BASE_BLOCK;
    const auto reduce = [&](const auto& value) {
        for (std::size_t c = 0; c < ranges.size(); ++c) {
            // Both edges are clamped, end first, so the unsigned length cannot wrap; a run wholly
            // past the last sample becomes empty and yields an unfound range.
            const std::size_t end = std::min(edges[c + 1], size());
            const std::size_t begin = std::min(edges[c], end);
            ranges[c] = end - begin >= LONG_RUN ? min_max(begin, end) : finite_extremes(value, begin, end);
        }
    };
    if (kaldex::is_generic(_array.dtype())) {
        reduce([this](std::size_t i) { return _array.real_at(i); });
        return ranges;
    }
    kaldex::visit_fixed_dtype(_array.dtype(), [&](auto tag) {
        constexpr kaldex::DType D = decltype(tag)::value;
        const auto values = _array.values_of<D>();
        reduce([values](std::size_t i) { return to_real<D>(values[i]); });
    });
    return ranges;
}

std::size_t ChannelSamples::summary_bytes() const noexcept {
    std::size_t bytes = 0;
    for (const auto& level : _levels) bytes += level.size() * sizeof(Extremes);
    return bytes;
}

kaldex::Array _as_float_vector(const kaldex::Array& array) {
    const kaldex::Array flat = array.ndim() == 1 ? array : array.reshape({array.size()});
    if (flat.dtype() == kaldex::DType::Float64) return flat;
    return kaldex::Array::from_doubles(flat.to_float64());
}

SampleRange shown_range(const std::vector<ChannelSamples>& channels, long long start, long long n) {
    SampleRange range;
    // start must not be negative, as the cast would turn it into a huge index. A channel that ends
    // before start adds nothing to the range.
    const auto begin = static_cast<std::size_t>(start);
    const auto end = static_cast<std::size_t>(start + n);
    for (const ChannelSamples& samples : channels) range.merge(samples.min_max(begin, end));
    return range;
}

}  // namespace tavrel
