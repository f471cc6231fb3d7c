#pragma once
// A single number as the writers store it: a zero-dimensional array of the number's own type.

#include <complex>
#include <cstdint>
#include <optional>

#include "kaldex/array.h"
#include "kaldex/value.h"

namespace kaldex::convert {

/// A Bool, Int, UInt, Real or Complex value as a zero-dimensional array of the type it was read
/// as (a 1×1 int16 stays int16); nothing for any other kind.
inline std::optional<Array> number_scalar(const Value& value) {
    if (!value.is_number()) return std::nullopt;
    const DType dtype = value.number_type();
    return visit_fixed_dtype(dtype, [&](auto tag) {
        constexpr DType D = decltype(tag)::value;
        using T = storage_t<D>;
        if constexpr (D == DType::Bool)
            return Array::scalar(D, static_cast<T>(value.as_bool()));
        else if constexpr (D == DType::Float16)
            return Array::scalar(D, double_to_float16(value.as_real()));
        else if constexpr (D == DType::Complex64 || D == DType::Complex128)
            return Array::scalar(D, T(value.as_complex()));
        else if constexpr (D == DType::Float32 || D == DType::Float64)
            return Array::scalar(D, static_cast<T>(value.as_real()));
        else if constexpr (is_unsigned(D))
            return Array::scalar(D, static_cast<T>(value.as_uint()));
        else
            return Array::scalar(D, static_cast<T>(value.as_int()));
    });
}

}  // namespace kaldex::convert
