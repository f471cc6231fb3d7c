/*
 * Implements the kind-dependent parts of Value: number tests and conversion, equality, and the
 * printed kind names. They switch on kind(), which must agree with the alternative held in v_,
 * because number_type reads that alternative with std::get.
 */
#include "kaldex/value.h"

#include <cmath>

namespace kaldex {

bool Value::is_number() const noexcept {
    switch (kind()) {
        case ValueKind::Bool:
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Real:
        case ValueKind::Complex:
            return true;
        default:
            return false;
    }
}

// Complex numbers give nan here although is_number accepts them, so is_number does not promise a
// usable double. Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
double Value::to_double() const noexcept {
    switch (kind()) {
        case ValueKind::Bool:
            return as_bool() ? 1.0 : 0.0;
        case ValueKind::Int:
            return static_cast<double>(as_int());
        case ValueKind::UInt:
            return static_cast<double>(as_uint());
        case ValueKind::Real:
            return as_real();
        default:
            return NAN;
    }
}

DType Value::number_type() const noexcept {
    switch (kind()) {
        case ValueKind::Bool:
            return DType::Bool;
        case ValueKind::Int:
            // The number type is kept beside the value, so it can differ from the type the value
            // is held in. Being noexcept, this would end the program if kind() and v_ disagreed.
            return std::get<Number<std::int64_t>>(v_).stored;
        case ValueKind::UInt:
            return std::get<Number<std::uint64_t>>(v_).stored;
        case ValueKind::Real:
            return std::get<Number<double>>(v_).stored;
        case ValueKind::Complex:
            return std::get<Number<std::complex<double>>>(v_).stored;
        default:
            return DType::Object;
    }
}

bool operator==(const Value& a, const Value& b) {
    // Kinds are compared first, so an Int 1 and a Real 1.0 are unequal.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case ValueKind::Absent:
            return true;
        case ValueKind::Real: {
            const double x = a.as_real(), y = b.as_real();
            // Two nan values count as equal, against the usual floating-point rule, so a value
            // holding nan equals its own copy. The stored number type plays no part for reals.
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case ValueKind::Struct:
            return a.as_struct() == b.as_struct();
        case ValueKind::List:
            return a.as_list() == b.as_list();
        default:
            return a.v_ == b.v_;
    }
}

std::string value_kind_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::Absent:
            return "absent";
        case ValueKind::Bool:
            return "boolean";
        case ValueKind::Int:
        case ValueKind::UInt:
            return "integer";
        case ValueKind::Real:
            return "real";
        case ValueKind::Complex:
            return "complex";
        case ValueKind::Text:
            return "text";
        case ValueKind::Bytes:
            return "bytes";
        case ValueKind::DateTime:
            return "datetime";
        case ValueKind::Array:
            return "ndarray";
        case ValueKind::Struct:
            return "struct";
        case ValueKind::List:
            return "list";
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a name; this line
    // catches values outside the listed kinds.
    return "value";
}

}  // namespace kaldex
