#pragma once
// Value: the generic element. One variant serves the generic elements of arrays, MAT values,
// decoded HDF5 attributes and store entries.

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kaldex/array.h"
#include "kaldex/ordered_map.h"

namespace kaldex {

/// A byte string kept undecoded (HDF5 opaque data, object references, raw attribute bytes).
struct Bytes {
    std::string data;
    friend bool operator==(const Bytes&, const Bytes&) = default;
};

/// One date-time instant: nanoseconds since 1970-01-01T00:00:00 UTC (NOT_A_TIME when empty).
struct DateTime {
    std::int64_t ns = NOT_A_TIME;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Declared before the aliases below so that its enumerators do not shadow them.
enum class ValueKind : std::uint8_t {
    Absent,
    Bool,
    Int,
    UInt,
    Real,
    Complex,
    Text,
    Bytes,
    DateTime,
    Array,
    Struct,
    List
};

class Value;
using Struct = OrderedMap<std::string, Value>;
using List = std::vector<Value>;

class Value {
  public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : Value(static_cast<std::int64_t>(i), DType::Int64) {}
    Value(long i) : Value(static_cast<std::int64_t>(i), DType::Int64) {}
    Value(long long i) : Value(static_cast<std::int64_t>(i), DType::Int64) {}
    Value(unsigned u) : Value(static_cast<std::uint64_t>(u), DType::UInt64) {}
    Value(unsigned long u) : Value(static_cast<std::uint64_t>(u), DType::UInt64) {}
    Value(unsigned long long u) : Value(static_cast<std::uint64_t>(u), DType::UInt64) {}
    Value(double d) : Value(d, DType::Float64) {}
    Value(std::complex<double> c) : Value(c, DType::Complex128) {}
    /// A number read from an element of type `stored` (int16, float32, ...), which it keeps so
    /// that it prints at its own precision and is written back in its own type. `stored` is a
    /// type of the number's own kind: a signed integer type for int64_t, a real type for double.
    Value(std::int64_t i, DType stored) : v_(Number<std::int64_t>{i, stored}) {}
    Value(std::uint64_t u, DType stored) : v_(Number<std::uint64_t>{u, stored}) {}
    Value(double d, DType stored) : v_(Number<double>{d, stored}) {}
    Value(std::complex<double> c, DType stored) : v_(Number<std::complex<double>>{c, stored}) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(Bytes b) : v_(std::move(b)) {}
    Value(DateTime t) : v_(t) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Struct s) : v_(std::make_shared<const Struct>(std::move(s))) {}
    Value(List l) : v_(std::make_shared<const List>(std::move(l))) {}

    ValueKind kind() const noexcept { return static_cast<ValueKind>(v_.index()); }
    bool is_absent() const noexcept { return kind() == ValueKind::Absent; }
    bool is_text() const noexcept { return kind() == ValueKind::Text; }
    bool is_array() const noexcept { return kind() == ValueKind::Array; }
    bool is_struct() const noexcept { return kind() == ValueKind::Struct; }
    bool is_list() const noexcept { return kind() == ValueKind::List; }
    /// Bool, Int, UInt, Real or Complex.
    bool is_number() const noexcept;

    bool as_bool() const { return std::get<bool>(v_); }
    std::int64_t as_int() const { return std::get<Number<std::int64_t>>(v_).value; }
    std::uint64_t as_uint() const { return std::get<Number<std::uint64_t>>(v_).value; }
    double as_real() const { return std::get<Number<double>>(v_).value; }
    std::complex<double> as_complex() const { return std::get<Number<std::complex<double>>>(v_).value; }
    const std::string& as_text() const { return std::get<std::string>(v_); }
    const Bytes& as_bytes() const { return std::get<Bytes>(v_); }
    DateTime as_datetime() const { return std::get<DateTime>(v_); }
    const Array& as_array() const { return std::get<Array>(v_); }
    const Struct& as_struct() const { return *std::get<std::shared_ptr<const Struct>>(v_); }
    const List& as_list() const { return *std::get<std::shared_ptr<const List>>(v_); }

    /// A real, integer, unsigned or boolean as a 64-bit real (NaN for anything else).
    double to_double() const noexcept;

    /// The element type a number was read as (Bool for booleans; Int64, UInt64, Float64 or
    /// Complex128 unless told otherwise); Object for anything that is not a number.
    DType number_type() const noexcept;

    /// Structural equality (arrays element-wise, NaN equal to NaN).
    friend bool operator==(const Value& a, const Value& b);

  private:
    /// A number and the element type it came from; equal numbers are equal whatever their type.
    template <class T>
    struct Number {
        T value;
        DType stored;
        friend bool operator==(const Number& a, const Number& b) { return a.value == b.value; }
    };

    std::variant<std::monostate, bool, Number<std::int64_t>, Number<std::uint64_t>, Number<double>,
                 Number<std::complex<double>>, std::string, Bytes, DateTime, Array, std::shared_ptr<const Struct>,
                 std::shared_ptr<const List>>
        v_;
};

/// The name of a value's kind as the summaries print it ("integer", "real", "text", ...).
std::string value_kind_name(ValueKind kind);

}  // namespace kaldex
