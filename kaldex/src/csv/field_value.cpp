#include "csv/field_value.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace kaldex::csv {

namespace {

std::string_view strip_blanks(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

/// A leading "+" that from_chars does not take; a second sign after it is no number.
bool drop_plus(std::string_view& s) noexcept {
    if (s.empty() || s.front() != '+') return true;
    s.remove_prefix(1);
    return !s.empty() && s.front() != '+' && s.front() != '-';
}

bool equals_ignoring_case(std::string_view s, std::string_view lower_word) noexcept {
    return s.size() == lower_word.size() && std::equal(s.begin(), s.end(), lower_word.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

}  // namespace

bool is_missing_word(std::string_view s) noexcept {
    static constexpr std::array<std::string_view, 9> WORDS = {"NA",   "N/A",  "#N/A", "NaN", "nan",
                                                              "null", "NULL", "None", "-nan"};
    if (s.size() < 2 || s.size() > 4) return false;
    return std::find(WORDS.begin(), WORDS.end(), s) != WORDS.end();
}

bool parse_integer(std::string_view s, std::int64_t& out) noexcept {
    if (!drop_plus(s)) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

bool parse_real(std::string_view s, double& out) noexcept {
    if (!drop_plus(s) || s.empty()) return false;
    const auto [end, ec] = fast_float::from_chars(s.data(), s.data() + s.size(), out);
    return end == s.data() + s.size() && (ec == std::errc() || ec == std::errc::result_out_of_range);
}

FieldValue classify(std::string_view text) noexcept {
    const std::string_view s = strip_blanks(text);
    FieldValue v;
    if (s.empty() || is_missing_word(s)) {
        v.kind = FieldClass::Missing;
    } else if (parse_integer(s, v.integer)) {
        v.kind = FieldClass::Integer;
    } else if (parse_real(s, v.real)) {
        v.kind = FieldClass::Real;
    } else if (equals_ignoring_case(s, "true") || equals_ignoring_case(s, "false")) {
        v.kind = FieldClass::Boolean;
        v.boolean = s.size() == 4;
    }
    return v;
}

}  // namespace kaldex::csv
