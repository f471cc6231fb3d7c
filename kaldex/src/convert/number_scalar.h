#pragma once
// A single number as the writers store it: a zero-dimensional array of the number's own type.

#include <cstdint>
#include <optional>

#include "kaldex/array.h"
#include "kaldex/value.h"

namespace kaldex::convert {

/// A Bool, Int, UInt, Real or Complex value as a zero-dimensional array of its type; nothing for
/// any other kind.
inline std::optional<Array> number_scalar(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Bool:
            return Array::scalar(DType::Bool, static_cast<std::uint8_t>(value.as_bool()));
        case ValueKind::Int:
            return Array::scalar(DType::Int64, value.as_int());
        case ValueKind::UInt:
            return Array::scalar(DType::UInt64, value.as_uint());
        case ValueKind::Real:
            return Array::scalar(DType::Float64, value.as_real());
        case ValueKind::Complex:
            return Array::scalar(DType::Complex128, value.as_complex());
        default:
            return std::nullopt;
    }
}

}  // namespace kaldex::convert
