#pragma once
// What one field holds, for type inference: missing, an integer, a real, a true/false word or
// text. Missing entries are empty fields and the usual missing-value words.

#include <cstdint>
#include <string_view>

namespace kaldex::csv {

enum class FieldClass : unsigned char { Missing, Integer, Real, Boolean, Text };

struct FieldValue {
    FieldClass kind = FieldClass::Text;
    std::int64_t integer = 0;
    double real = 0.0;
    bool boolean = false;
};

/// NA, N/A, #N/A, NaN, nan, null, NULL, None or -nan.
bool is_missing_word(std::string_view text) noexcept;

/// A decimal integer with an optional sign that fits in 64 bits.
bool parse_integer(std::string_view text, std::int64_t& out) noexcept;
/// A decimal real (digits, fraction, exponent, or nan / inf / infinity) with an optional sign.
bool parse_real(std::string_view text, double& out) noexcept;

/// The longest prefix of [begin, end) that parse_integer or parse_real would take whole: its
/// end, or null when there is none. The text ends where the first byte no number holds is.
const char* integer_prefix(const char* begin, const char* end, std::int64_t& out) noexcept;
const char* real_prefix(const char* begin, const char* end, double& out) noexcept;

/// The class of a field's value; surrounding blanks do not count.
FieldValue classify(std::string_view text) noexcept;

}  // namespace kaldex::csv
