#include "kaldex/sample_stats.h"

#include <algorithm>
#include <complex>
#include <type_traits>
#include <vector>

#include "common/parallel_for.h"

namespace kaldex {

namespace {

// Large enough that starting the threads costs little beside the scan; the same on every machine,
// so the partial sums, and with them the mean, do not depend on the core count.
constexpr std::size_t BLOCK = std::size_t{1} << 18;

struct Partial {
    double lo = 0.0, hi = 0.0, sum = 0.0;
    std::size_t count = 0;
};

template <DType D>
double as_real(const storage_t<D>& x) {
    if constexpr (D == DType::Float16)
        return float16_to_double(x);
    else if constexpr (D == DType::Complex64 || D == DType::Complex128)
        return static_cast<double>(std::abs(x));
    else
        return static_cast<double>(x);
}

template <DType D>
bool left_out(const storage_t<D>& x) {
    if constexpr (D == DType::DateTime || D == DType::TimeDelta)
        return x == NOT_A_TIME;
    else if constexpr (std::is_integral_v<storage_t<D>>)
        return false;
    else
        return std::isnan(as_real<D>(x));
}

/// Integers are ordered as themselves and converted once at the end: the conversion keeps order,
/// so the extremes come out as converting every entry would give them.
template <DType D>
Partial scan(const storage_t<D>* v, std::size_t n) {
    using T = storage_t<D>;
    Partial p;
    std::size_t i = 0;
    while (i < n && left_out<D>(v[i])) ++i;
    if (i == n) return p;
    if constexpr (std::is_integral_v<T> && D != DType::DateTime && D != DType::TimeDelta) {
        T lo = v[i], hi = v[i];
        double sum = 0.0;
        for (; i < n; ++i) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
            sum += static_cast<double>(v[i]);
        }
        return {static_cast<double>(lo), static_cast<double>(hi), sum, n};
    } else {
        double lo = as_real<D>(v[i]), hi = lo, sum = 0.0;
        std::size_t count = 0;
        for (; i < n; ++i) {
            if (left_out<D>(v[i])) continue;
            const double x = as_real<D>(v[i]);
            lo = std::min(lo, x);
            hi = std::max(hi, x);
            sum += x;
            ++count;
        }
        return {lo, hi, sum, count};
    }
}

}  // namespace

SampleStats sample_stats(const Array& samples) {
    if (is_generic(samples.dtype()) || samples.empty()) return {};
    const std::vector<Partial> parts = visit_fixed_dtype(samples.dtype(), [&](auto tag) {
        constexpr DType D = decltype(tag)::value;
        const auto values = samples.values_of<D>();
        const std::size_t blocks = (values.size() + BLOCK - 1) / BLOCK;
        std::vector<Partial> out(blocks);
        detail::parallel_for(blocks, [&](std::size_t b) {
            const std::size_t first = b * BLOCK;
            out[b] = scan<D>(values.data() + first, std::min(BLOCK, values.size() - first));
        });
        return out;
    });
    SampleStats s;
    double sum = 0.0;
    for (const Partial& p : parts) {
        if (p.count == 0) continue;
        s.min = s.count == 0 ? p.lo : std::min(s.min, p.lo);
        s.max = s.count == 0 ? p.hi : std::max(s.max, p.hi);
        sum += p.sum;
        s.count += p.count;
    }
    if (s.count > 0) s.mean = sum / static_cast<double>(s.count);
    return s;
}

}  // namespace kaldex
