/*
 * Turns a parsed column, its values plus a presence mask, into one plain array whose gaps are
 * marked in the data itself. An empty mask means that no entry is missing. The dtype picks the
 * marker: NOT_A_TIME for datetimes, NaN for numbers and a default Value for the rest.
 */
#include "kaldex/column.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "kaldex/value.h"

namespace kaldex {

bool ParsedColumn::has_missing() const {
    return std::find(present.begin(), present.end(), std::uint8_t{0}) != present.end();
}

namespace {

bool missing_at(const ParsedColumn& c, std::size_t i) {
    // The empty test comes first because an empty mask has no element to index.
    return !c.present.empty() && !c.present[i];
}

Array as_float64(const ParsedColumn& c) {
    const Array& a = c.values;
    std::vector<double> out = a.to_float64();
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (missing_at(c, i)) out[i] = NAN;
    }
    return Array::from_doubles(std::move(out));
}

}  // namespace

Array column_to_vector(const ParsedColumn& c) {
    const Array& a = c.values;
    const DType d = a.dtype();
    const bool missing = c.has_missing();
    if (d == DType::DateTime) {
        if (!missing) return a;
        auto ns = a.values<std::int64_t>();
        std::vector<std::int64_t> out(ns.begin(), ns.end());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (missing_at(c, i)) out[i] = NOT_A_TIME;
        }
        return Array::datetimes(std::move(out));
    }
    // Integers and booleans cannot hold NaN, so one gap widens the whole column: 1, missing, 3
    // becomes 1.0, NaN, 3.0.
    if (is_integer(d) || d == DType::Bool) return missing ? as_float64(c) : a;
    if (d == DType::Float64 && !missing) return a;
    // Reached by Float64 with gaps and by the other floating dtypes with or without them; both
    // leave as doubles.
    if (is_floating(d)) return as_float64(c);
    if (is_complex(d)) {
        std::vector<std::complex<double>> out(a.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = missing_at(c, i) ? std::complex<double>(NAN, NAN) : a.at(i).as_complex();
        }
        return Array::from_vector(DType::Complex128, std::move(out));
    }
    if (is_generic(d) && !missing) return a;
    std::vector<Value> out(a.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!missing_at(c, i)) out[i] = a.at(i);
    }
    return Array::from_values(std::move(out));
}

}  // namespace kaldex
