#include "csv/field_value.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>

namespace kaldex::csv {

namespace {

std::string_view strip_blanks(std::string_view s) noexcept {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

/// A leading "+" that from_chars does not take; a second sign after it is no number.
bool drop_plus(const char*& begin, const char* end) noexcept {
    if (begin == end || *begin != '+') return true;
    ++begin;
    return begin != end && *begin != '+' && *begin != '-';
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

namespace {

constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

/// The digits from p on, at most eight and none at or past end, appended to value; returns how
/// many. Eight bytes at a time where the text allows: a byte is flagged when it is no digit,
/// and borrows and carries only run from a flagged byte to later ones, so the first flag is exact.
[[gnu::always_inline]] inline std::size_t digit_block(const char*& p, const char* end, std::uint64_t& value) noexcept {
    static constexpr std::uint64_t SCALE[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000};
    if (end - p < 8) {
        const char* first = p;
        while (p != end && is_digit(*p)) {
            value = value * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        return static_cast<std::size_t>(p - first);
    }
    static_assert(std::endian::native == std::endian::little);
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t x = word - 0x3030303030303030ULL;
    const std::uint64_t flags = (x | (x + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    const auto n = flags == 0 ? std::size_t{8} : static_cast<std::size_t>(std::countr_zero(flags)) / 8;
    if (n == 0) return 0;
    // The n digits moved to the top bytes, zeros before them, then summed in pairs, fours, eights.
    std::uint64_t v = x << (8 * (8 - n));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    value = value * SCALE[n] + v;
    p += n;
    return n;
}

/// The digits from p on appended to value; returns how many.
[[gnu::always_inline]] inline std::size_t read_digits(const char*& p, const char* end, std::uint64_t& value) noexcept {
    std::size_t total = 0;
    std::size_t n = 0;
    do {
        n = digit_block(p, end, value);
        total += n;
    } while (n == 8);
    return total;
}

/// The short decimals most files hold (at most 19 digits, a value below 2^53 and a power of ten
/// within 22): a product or quotient of two exact doubles, so rounded once, as fast_float
/// rounds. Null for any other text, which fast_float then reads.
const char* short_decimal(const char* begin, const char* end, double& out) noexcept {
    static constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::uint64_t EXACT = std::uint64_t{1} << 53;
    // Signs are as often one as the other in measured data: no branch on them.
    const bool negative = *begin == '-';
    const char* p = begin + (negative ? 1 : 0);
    std::uint64_t mantissa = 0;
    std::size_t digits = read_digits(p, end, mantissa);
    std::int64_t exponent = 0;
    if (p != end && *p == '.') {
        ++p;
        const std::size_t fraction = read_digits(p, end, mantissa);
        digits += fraction;
        exponent = -static_cast<std::int64_t>(fraction);
    }
    if (digits == 0 || digits > 19 || mantissa > EXACT) return nullptr;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool minus = q != end && *q == '-';
        if (q != end && (*q == '-' || *q == '+')) ++q;
        std::uint64_t e = 0;
        const std::size_t n = read_digits(q, end, e);
        if (n == 0 || n > 4) return nullptr;
        exponent += minus ? -static_cast<std::int64_t>(e) : static_cast<std::int64_t>(e);
        p = q;
    }
    if (exponent < -22 || exponent > 22) return nullptr;
    const double m = static_cast<double>(mantissa);
    const double value = exponent < 0 ? m / POWERS[-exponent] : m * POWERS[exponent];
    out = std::bit_cast<double>(std::bit_cast<std::uint64_t>(value) | (std::uint64_t{negative} << 63));
    return p;
}

}  // namespace

const char* integer_prefix(const char* begin, const char* end, std::int64_t& out) noexcept {
    if (!drop_plus(begin, end)) return nullptr;
    // Up to 18 digits cannot overflow; longer ones, and anything odd, go to from_chars.
    if (begin != end) {
        const bool negative = *begin == '-';
        const char* p = begin + (negative ? 1 : 0);
        std::uint64_t value = 0;
        const std::size_t digits = read_digits(p, end, value);
        if (digits > 0 && digits <= 18) {
            out = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
            return p;
        }
    }
    const auto [stop, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() ? stop : nullptr;
}

const char* real_prefix(const char* begin, const char* end, double& out) noexcept {
    if (!drop_plus(begin, end) || begin == end) return nullptr;
    if (const char* stop = short_decimal(begin, end, out)) return stop;
    const auto [stop, ec] = fast_float::from_chars(begin, end, out);
    return ec == std::errc() || ec == std::errc::result_out_of_range ? stop : nullptr;
}

bool parse_integer(std::string_view s, std::int64_t& out) noexcept {
    return !s.empty() && integer_prefix(s.data(), s.data() + s.size(), out) == s.data() + s.size();
}

bool parse_real(std::string_view s, double& out) noexcept {
    return !s.empty() && real_prefix(s.data(), s.data() + s.size(), out) == s.data() + s.size();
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
