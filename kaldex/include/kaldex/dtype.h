#pragma once
// Element types of Kaldex arrays and their printed names.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaldex {

enum class DType : std::uint8_t {
    Bool,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Float16,
    Float32,
    Float64,
    Complex64,
    Complex128,
    DateTime,   // nanoseconds since 1970-01-01T00:00:00 UTC; not-a-time is INT64_MIN
    TimeDelta,  // a duration counted in the array's time unit
    Object,     // generic elements (Value)
    Text,       // generic elements that are all texts (a reader's array of strings)
};

enum class TimeUnit : std::uint8_t { Seconds, Milliseconds, Microseconds, Nanoseconds };

/// Not-a-time: the empty date-time or duration entry.
inline constexpr std::int64_t NOT_A_TIME = INT64_MIN;

/// IEEE-754 binary16 bits, kept as stored.
struct Float16Bits {
    std::uint16_t bits = 0;
};

double float16_to_double(Float16Bits h) noexcept;
Float16Bits double_to_float16(double value) noexcept;

/// The element-type name as printed: "float64", "int16", "bool", "datetime64[ns]", "object", ...
std::string dtype_name(DType dtype, TimeUnit unit = TimeUnit::Nanoseconds);
std::string_view time_unit_suffix(TimeUnit unit);

std::size_t item_size(DType dtype) noexcept;

constexpr bool is_unsigned(DType d) noexcept {
    return d == DType::UInt8 || d == DType::UInt16 || d == DType::UInt32 || d == DType::UInt64;
}
constexpr bool is_integer(DType d) noexcept {
    return is_unsigned(d) || d == DType::Int8 || d == DType::Int16 || d == DType::Int32 || d == DType::Int64;
}
constexpr bool is_floating(DType d) noexcept {
    return d == DType::Float16 || d == DType::Float32 || d == DType::Float64;
}
constexpr bool is_complex(DType d) noexcept {
    return d == DType::Complex64 || d == DType::Complex128;
}
/// Object or Text: elements are Values.
constexpr bool is_generic(DType d) noexcept {
    return d == DType::Object || d == DType::Text;
}
/// Integer, real or complex: the element types that get statistics.
constexpr bool is_numeric(DType d) noexcept {
    return is_integer(d) || is_floating(d) || is_complex(d);
}

/// The C++ element type that stores each DType.
template <DType D>
struct StorageOf;
template <>
struct StorageOf<DType::Bool> {
    using type = std::uint8_t;
};
template <>
struct StorageOf<DType::Int8> {
    using type = std::int8_t;
};
template <>
struct StorageOf<DType::Int16> {
    using type = std::int16_t;
};
template <>
struct StorageOf<DType::Int32> {
    using type = std::int32_t;
};
template <>
struct StorageOf<DType::Int64> {
    using type = std::int64_t;
};
template <>
struct StorageOf<DType::UInt8> {
    using type = std::uint8_t;
};
template <>
struct StorageOf<DType::UInt16> {
    using type = std::uint16_t;
};
template <>
struct StorageOf<DType::UInt32> {
    using type = std::uint32_t;
};
template <>
struct StorageOf<DType::UInt64> {
    using type = std::uint64_t;
};
template <>
struct StorageOf<DType::Float16> {
    using type = Float16Bits;
};
template <>
struct StorageOf<DType::Float32> {
    using type = float;
};
template <>
struct StorageOf<DType::Float64> {
    using type = double;
};
template <>
struct StorageOf<DType::Complex64> {
    using type = std::complex<float>;
};
template <>
struct StorageOf<DType::Complex128> {
    using type = std::complex<double>;
};
template <>
struct StorageOf<DType::DateTime> {
    using type = std::int64_t;
};
template <>
struct StorageOf<DType::TimeDelta> {
    using type = std::int64_t;
};

template <DType D>
using storage_t = typename StorageOf<D>::type;

/// Calls f(std::integral_constant<DType, D>{}) for a fixed-width dtype; generic dtypes are not
/// dispatched (the caller handles them first).
template <class F>
decltype(auto) visit_fixed_dtype(DType dtype, F&& f);

}  // namespace kaldex

#include "kaldex/detail/dtype_visit.h"
