/*
 * Decides whether a token reads as a number without computing its value. is_numeric_token trims
 * the token and hands it to reads_as_float, which walks an index through sign, digits, fraction
 * and exponent; a decimal comma gets a second try with a point in its place.
 */
#include "csv/numeric_token.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "csv/text_lines.h"

namespace kaldex::csv {

namespace {

bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

/// Digits with single underscores between them, starting at i; returns the count of digits.
std::size_t digit_run(std::string_view s, std::size_t& i) noexcept {
    // An underscore is passed over only between two digits: "1_000" counts 4 digits, while "1__0"
    // stops after the first.
    std::size_t digits = 0;
    while (i < s.size()) {
        if (is_digit(s[i])) {
            ++digits;
            ++i;
        } else if (s[i] == '_' && digits > 0 && i + 1 < s.size() && is_digit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    return digits;
}

// Only s is lowered, so word must be given in lower case.
bool equals_lower(std::string_view s, std::string_view word) noexcept {
    return s.size() == word.size() && std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool reads_as_float(std::string_view s) noexcept {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::string_view rest = s.substr(i);
    if (equals_lower(rest, "nan") || equals_lower(rest, "inf") || equals_lower(rest, "infinity")) return true;
    std::size_t mantissa_digits = digit_run(s, i);
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa_digits += digit_run(s, i);
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (mantissa_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digit_run(s, i) == 0) return false;
    }
    // Leftover characters mean no number, as in "12abc".
    return i == s.size();
}

}  // namespace

bool is_numeric_token(std::string_view token) {
    const std::string_view t = trim(token);
    if (t.empty()) return false;
    if (reads_as_float(t)) return true;
    if (t.find(',') == std::string_view::npos) return false;
    std::string dotted(t);
    // Every comma is replaced, so "1,5" passes as "1.5" but "1,234,5" fails with two points.
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return reads_as_float(dotted);
}

}  // namespace kaldex::csv
