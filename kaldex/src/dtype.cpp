/*
 * Converts half-precision values to and from double with bit arithmetic, and maps the type and
 * time-unit enumerations to printed names and element sizes. The functions share no state. Both
 * conversions rely on the same 16-bit layout: a sign bit, five exponent bits biased by 15 and ten
 * mantissa bits. Each switch is followed by a fallback return, which catches a value outside the
 * listed cases.
 */
#include "kaldex/dtype.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kaldex {

double float16_to_double(Float16Bits h) noexcept {
    const unsigned sign = (h.bits >> 15) & 1u;
    const unsigned exponent = (h.bits >> 10) & 0x1fu;
    const unsigned mantissa = h.bits & 0x3ffu;
    double magnitude;
    // Exponent 0 covers zero and the subnormals, which have no implicit leading bit: 0x0001 gives
    // 1 * 2^-24.
    if (exponent == 0) {
        magnitude = std::ldexp(static_cast<double>(mantissa), -24);
    } else if (exponent == 31) {
        magnitude = mantissa == 0 ? INFINITY : NAN;
    } else {
        // The implicit leading bit is 0x400, and 25 is the bias 15 plus the 10 mantissa bits:
        // 0x3c00 has exponent 15, so 1024 * 2^-10 = 1.0.
        magnitude = std::ldexp(static_cast<double>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    }
    // Negation also reaches zero, so 0x8000 becomes -0.0.
    return sign ? -magnitude : magnitude;
}

Float16Bits double_to_float16(double value) noexcept {
    // Through float: round-to-nearest-even on the float's bits.
    const float f = static_cast<float>(value);
    const std::uint32_t x = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t sign = (x >> 16) & 0x8000u;
    const std::uint32_t exp = (x >> 23) & 0xffu;
    std::uint32_t mant = x & 0x7fffffu;
    // Infinity keeps an empty mantissa; a NaN loses its payload and becomes 0x7e00 plus the sign.
    if (exp == 0xff) return {static_cast<std::uint16_t>(sign | 0x7c00u | (mant ? 0x200u : 0u))};
    int e = static_cast<int>(exp) - 127 + 15;
    if (e >= 31) return {static_cast<std::uint16_t>(sign | 0x7c00u)};
    if (e <= 0) {
        // Magnitudes below 2^-25, half the smallest subnormal, round to a signed zero.
        if (e < -10) return {static_cast<std::uint16_t>(sign)};
        mant |= 0x800000u;
        // The shift runs from 14 at e = 0 to 24 at e = -10. For 2^-24, e is -9 and 0x800000 >> 23
        // gives 1.
        const int shift = 14 - e;
        std::uint32_t half = mant >> shift;
        const std::uint32_t rem = mant & ((1u << shift) - 1u);
        const std::uint32_t mid = 1u << (shift - 1);
        if (rem > mid || (rem == mid && (half & 1u))) ++half;
        return {static_cast<std::uint16_t>(sign | half)};
    }
    std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mant >> 13);
    const std::uint32_t rem = mant & 0x1fffu;
    // 65520 is a tie on the odd pattern 0x7bff, so it rounds up to 0x7c00, infinity.
    if (rem > 0x1000u || (rem == 0x1000u && (half & 1u))) ++half;  // may carry into the exponent
    return {static_cast<std::uint16_t>(sign | half)};
}

std::string_view time_unit_suffix(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Seconds:
            return "s";
        case TimeUnit::Milliseconds:
            return "ms";
        case TimeUnit::Microseconds:
            return "us";
        case TimeUnit::Nanoseconds:
            return "ns";
    }
    return "ns";
}

// The unit affects only TimeDelta names.
std::string dtype_name(DType dtype, TimeUnit unit) {
    switch (dtype) {
        case DType::Bool:
            return "bool";
        case DType::Int8:
            return "int8";
        case DType::Int16:
            return "int16";
        case DType::Int32:
            return "int32";
        case DType::Int64:
            return "int64";
        case DType::UInt8:
            return "uint8";
        case DType::UInt16:
            return "uint16";
        case DType::UInt32:
            return "uint32";
        case DType::UInt64:
            return "uint64";
        case DType::Float16:
            return "float16";
        case DType::Float32:
            return "float32";
        case DType::Float64:
            return "float64";
        case DType::Complex64:
            return "complex64";
        case DType::Complex128:
            return "complex128";
        case DType::DateTime:
            return "datetime64[ns]";
        case DType::TimeDelta:
            return "timedelta64[" + std::string(time_unit_suffix(unit)) + "]";
        case DType::Object:
            return "object";
        case DType::Text:
            return "str";
    }
    return "object";
}

// Object and Text have no fixed width and give 0, so check the result before dividing by it.
std::size_t item_size(DType dtype) noexcept {
    switch (dtype) {
        case DType::Bool:
        case DType::Int8:
        case DType::UInt8:
            return 1;
        case DType::Int16:
        case DType::UInt16:
        case DType::Float16:
            return 2;
        case DType::Int32:
        case DType::UInt32:
        case DType::Float32:
            return 4;
        case DType::Int64:
        case DType::UInt64:
        case DType::Float64:
        case DType::Complex64:
        case DType::DateTime:
        case DType::TimeDelta:
            return 8;
        case DType::Complex128:
            return 16;
        case DType::Object:
        case DType::Text:
            return 0;
    }
    return 0;
}

}  // namespace kaldex
