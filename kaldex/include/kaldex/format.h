#pragma once
// Numbers and values as text: the one place that decides how Kaldex prints anything.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kaldex/dtype.h"

namespace kaldex {

class Value;
class Array;

/// Shortest round-trip text of a real: ".0" on integral values, positional for decimal exponents
/// -4..15, else exponent form with a sign and two digits (1e-05, 1.5e+20); nan, inf, -inf.
std::string plain(double value);
/// The same rule at float32 precision (the shortest text that reads back to the same float).
std::string plain(float value);
std::string plain_float16(Float16Bits value);
std::string plain(std::int64_t value);
std::string plain(std::uint64_t value);
inline std::string plain(int value) {
    return plain(static_cast<std::int64_t>(value));
}
inline std::string plain(long long value) {
    return plain(static_cast<std::int64_t>(value));
}
inline std::string plain(unsigned long long value) {
    return plain(static_cast<std::uint64_t>(value));
}
inline std::string plain(unsigned value) {
    return plain(static_cast<std::uint64_t>(value));
}
std::string plain(bool value);  // True / False
/// A complex number as (re+imj), each part in plain form without a trailing ".0"; complex64
/// parts at their own precision.
std::string plain_complex(double re, double im, DType stored = DType::Complex128);

/// A text between quotes: single quotes, or double quotes when the text holds a single quote and
/// no double quote; backslashes doubled, \n, \r and \t escaped.
std::string quoted(std::string_view text);

/// Display form of any value (texts quoted, numbers plain, lists [...], mappings {'k': v}).
std::string display(const Value& value);
/// One array element (at a row-major index) in display form.
std::string display_element(const Array& array, std::size_t flat_index);

/// The list form of names: ['a', 'b'] and [] when empty.
std::string list_form(const std::vector<std::string>& names);
/// The shape form: (1000,), (3, 1000), ().
std::string shape_form(const std::vector<std::size_t>& shape);

/// A byte count for messages: "512 bytes", then one decimal in binary units ("256.0 MB", "4.0 GB").
std::string byte_size_form(std::uint64_t bytes);

/// C printf conversions: "%g" and "%.6g" forms of a real.
std::string format_g(double value);

/// A date-time instant as ISO-8601 text with nanoseconds trimmed (NaT when empty).
std::string iso_datetime(std::int64_t ns);

}  // namespace kaldex
