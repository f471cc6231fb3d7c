/*
 * Finds the smallest and largest entry of a numeric array and returns them as text, with a count
 * of the nan entries. The entry point picks the element type, scan splits the data into blocks and
 * runs scan_part on them in parallel, and the partial results are merged in block order. Pointers
 * to the winning entries are carried through to the end, so the conversion to text happens once
 * and from the original type.
 */
#include "summary/extremes.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "common/parallel_for.h"
#include "kaldex/format.h"

namespace kaldex::detail {

namespace {

// Half-precision entries are ordered and tested by their value; only their text keeps them half.
template <class T>
auto number(const T& x) {
    if constexpr (std::is_same_v<T, Float16Bits>)
        return float16_to_double(x);
    else
        return x;
}

template <class T>
bool less(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>) {
        // The real part decides and the imaginary part breaks ties: 1+5i comes before 2+0i, and
        // 1+2i before 1+5i.
        return a.real() < b.real() || (a.real() == b.real() && a.imag() < b.imag());
    } else {
        return number(a) < number(b);
    }
}

template <class T>
bool is_nan(const T& x) {
    // The test is on the type number() returns, so half-precision entries, which become double
    // there, take this branch as well.
    if constexpr (std::is_floating_point_v<decltype(number(x))>)
        return std::isnan(number(x));
    else if constexpr (std::is_integral_v<T>)
        return false;
    else
        return std::isnan(x.real()) || std::isnan(x.imag());
}

template <class T>
bool is_infinite(const T& x) {
    if constexpr (std::is_floating_point_v<decltype(number(x))>)
        return std::isinf(number(x));
    else
        return false;
}

template <class T>
std::string text(const T& x) {
    // A float goes to plain() as a float: widened to double first, 0.1f would carry the extra
    // digits of 0.10000000149.
    if constexpr (std::is_same_v<T, std::complex<float>> || std::is_same_v<T, std::complex<double>>)
        return plain_complex(x.real(), x.imag());
    else if constexpr (std::is_same_v<T, Float16Bits>)
        return plain_float16(x);
    else if constexpr (std::is_same_v<T, float>)
        return plain(x);
    else if constexpr (std::is_floating_point_v<T>)
        return plain(static_cast<double>(x));
    else if constexpr (std::is_unsigned_v<T>)
        return plain(static_cast<std::uint64_t>(x));
    else
        return plain(static_cast<std::int64_t>(x));
}

/// The first least and first greatest entry taking part, and the not-a-number count, of v.
template <class T>
struct Scan {
    // lo and hi point into the scanned array, which must outlive them; null means that no entry
    // took part.
    const T* lo = nullptr;
    const T* hi = nullptr;
    std::size_t nan_count = 0;
};

template <class T>
Scan<T> scan_part(std::span<const T> v, InfRule inf_rule) {
    Scan<T> out;
    for (const T& x : v) {
        // This test must come before the comparisons. Comparing with nan gives false, so a leading
        // nan taken as lo or hi would never be replaced.
        if (is_nan(x)) {
            ++out.nan_count;
            continue;
        }
        if (inf_rule == InfRule::FiniteOnly && is_infinite(x)) continue;
        // The strict comparison keeps the earlier of two equal entries.
        if (!out.lo || less(x, *out.lo)) out.lo = &x;
        if (!out.hi || less(*out.hi, x)) out.hi = &x;
    }
    return out;
}

// Blocks scanned on several cores, then met in file order, so that ties go to the first entry
// as in one pass (-0 and 0 compare equal but print apart).
constexpr std::size_t BLOCK = std::size_t{1} << 18;

template <class T>
Extremes scan(std::span<const T> v, NanRule nan_rule, InfRule inf_rule) {
    // Division rounding up: 600000 entries give 3 blocks, the last holding 600000 - 524288 =
    // 75712. An empty span gives no blocks. Each task writes just its own slot of parts, so the
    // tasks need no lock.
    std::vector<Scan<T>> parts((v.size() + BLOCK - 1) / BLOCK);
    parallel_for(parts.size(), [&](std::size_t b) {
        parts[b] = scan_part(v.subspan(b * BLOCK, std::min(BLOCK, v.size() - b * BLOCK)), inf_rule);
    });
    Scan<T> all;
    for (const Scan<T>& p : parts) {
        all.nan_count += p.nan_count;
        // p.lo is null for a block in which no entry took part; such a block adds only its nan
        // count.
        if (p.lo && (!all.lo || less(*p.lo, *all.lo))) all.lo = p.lo;
        if (p.hi && (!all.hi || less(*all.hi, *p.hi))) all.hi = p.hi;
    }
    Extremes out;
    out.nan_count = all.nan_count;
    if (nan_rule == NanRule::Propagate && out.nan_count > 0) {
        out.found = true;
        out.min = out.max = "nan";
        return out;
    }
    // scan_part sets lo and hi on the same first entry, so testing lo covers both.
    if (all.lo) {
        out.found = true;
        out.min = text(*all.lo);
        out.max = text(*all.hi);
    }
    return out;
}

}  // namespace

Extremes extremes(const Array& array, NanRule nan_rule, InfRule inf_rule) {
    const DType d = array.dtype();
    if (!is_numeric(d)) return {};
    return visit_fixed_dtype(d, [&](auto tag) -> Extremes {
        constexpr DType D = decltype(tag)::value;
        // Booleans and times give an empty result with found false. The constexpr test also keeps
        // scan from being instantiated for them.
        if constexpr (D == DType::Bool || D == DType::DateTime || D == DType::TimeDelta)
            return {};
        else
            return scan(array.values_of<D>(), nan_rule, inf_rule);
    });
}

}  // namespace kaldex::detail
