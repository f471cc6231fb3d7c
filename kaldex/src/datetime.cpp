#include "kaldex/datetime.h"

#include <algorithm>
#include <limits>

namespace kaldex {

std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

namespace {

/// A cursor over the text with the small readers the grammar needs.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool done() const { return i >= s.size(); }
    bool eat(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    /// Exactly n digits.
    std::optional<unsigned> digits(std::size_t n) {
        if (i + n > s.size()) return std::nullopt;
        unsigned v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = s[i + k];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        i += n;
        return v;
    }
};

bool is_leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(std::int64_t y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

/// The blanks of the "C" locale; no other byte is one in any locale we run under.
constexpr bool is_space(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view trim(std::string_view t) noexcept {
    while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
    return t;
}

constexpr bool is_digit(char c) noexcept {
    return c >= '0' && c <= '9';
}

/// The two digits at s[i], or -1.
constexpr int two_digits(std::string_view s, std::size_t i) noexcept {
    return is_digit(s[i]) && is_digit(s[i + 1]) ? (s[i] - '0') * 10 + (s[i + 1] - '0') : -1;
}

/// Nanoseconds since the epoch of a valid date, or nothing out of the nanosecond range.
[[gnu::always_inline]] inline std::optional<std::int64_t> date_ns(unsigned year, unsigned month,
                                                                  unsigned day) noexcept {
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    // Nanosecond instants span the years 1677 to 2262 only.
    const std::int64_t days = days_from_civil(year, month, day);
    if (days < -106'750 || days > 106'750) return std::nullopt;
    return days * 86'400'000'000'000;
}

/// The common written form, YYYY-MM-DD[T ]hh:mm:ss[.digits] with nothing around it, read at
/// fixed places. Nothing when the text has another shape (the general reader decides then);
/// where this gives a value it is the general reader's.
std::optional<std::int64_t> parse_plain_form(std::string_view s) noexcept {
    constexpr std::size_t SECONDS_END = 19;
    if (s.size() < SECONDS_END || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' ||
        s[16] != ':')
        return std::nullopt;
    const int y1 = two_digits(s, 0), y2 = two_digits(s, 2), mo = two_digits(s, 5), d = two_digits(s, 8);
    const int hh = two_digits(s, 11), mm = two_digits(s, 14), ss = two_digits(s, 17);
    if ((y1 | y2 | mo | d | hh | mm | ss) < 0 || hh > 23 || mm > 59 || ss > 60) return std::nullopt;
    std::int64_t fraction_ns = 0;
    if (s.size() > SECONDS_END) {
        // Digits past the ninth are below a nanosecond and count for nothing.
        static constexpr std::int64_t SCALE[] = {1'000'000'000, 100'000'000, 10'000'000, 1'000'000, 100'000,
                                                 10'000,        1'000,       100,        10,        1};
        if (s[SECONDS_END] != '.' && s[SECONDS_END] != ',') return std::nullopt;
        const std::size_t first = SECONDS_END + 1;
        if (first == s.size()) return std::nullopt;
        std::int64_t fraction = 0;
        for (std::size_t i = first; i < s.size(); ++i) {
            if (!is_digit(s[i])) return std::nullopt;
            if (i - first < 9) fraction = fraction * 10 + (s[i] - '0');
        }
        fraction_ns = fraction * SCALE[std::min<std::size_t>(s.size() - first, 9)];
    }
    const auto day_ns =
        date_ns(static_cast<unsigned>(y1 * 100 + y2), static_cast<unsigned>(mo), static_cast<unsigned>(d));
    if (!day_ns) return std::nullopt;
    const std::int64_t time_ns = ((static_cast<std::int64_t>(hh) * 60 + mm) * 60 + ss) * 1'000'000'000 + fraction_ns;
    std::int64_t ns = 0;
    if (__builtin_add_overflow(*day_ns, time_ns, &ns)) return std::nullopt;
    return ns;
}

/// The time of day and offset after the date; returns nanoseconds to add, or nothing.
std::optional<std::int64_t> parse_time(Cursor& c) {
    const auto hh = c.digits(2);
    if (!hh || !c.eat(':')) return std::nullopt;
    const auto mm = c.digits(2);
    if (!mm) return std::nullopt;
    unsigned ss = 0;
    std::int64_t fraction_ns = 0;
    if (c.eat(':')) {
        const auto sec = c.digits(2);
        if (!sec) return std::nullopt;
        ss = *sec;
        if (c.eat('.') || c.eat(',')) {
            std::int64_t scale = 100'000'000;
            std::size_t count = 0;
            while (!c.done() && c.s[c.i] >= '0' && c.s[c.i] <= '9') {
                fraction_ns += (c.s[c.i] - '0') * scale;
                scale /= 10;
                ++c.i;
                ++count;
            }
            if (count == 0) return std::nullopt;
        }
    }
    if (*hh > 23 || *mm > 59 || ss > 60) return std::nullopt;
    std::int64_t ns = ((static_cast<std::int64_t>(*hh) * 60 + *mm) * 60 + ss) * 1'000'000'000 + fraction_ns;
    if (c.eat('Z')) return ns;
    const bool plus = !c.done() && c.s[c.i] == '+';
    if (c.eat('+') || c.eat('-')) {
        const auto oh = c.digits(2);
        if (!oh) return std::nullopt;
        c.eat(':');
        const auto om = c.digits(2);
        if (!om || *oh > 23 || *om > 59) return std::nullopt;
        const std::int64_t offset = (static_cast<std::int64_t>(*oh) * 60 + *om) * 60 * 1'000'000'000;
        ns += plus ? -offset : offset;
    }
    return ns;
}

/// The general reader: every form parse_iso_datetime takes.
std::optional<std::int64_t> parse_general(std::string_view text) noexcept {
    Cursor c{trim(text)};
    const auto year = c.digits(4);
    if (!year || !c.eat('-')) return std::nullopt;
    const auto month = c.digits(2);
    if (!month || !c.eat('-')) return std::nullopt;
    const auto day = c.digits(2);
    if (!day) return std::nullopt;
    const auto day_ns = date_ns(*year, *month, *day);
    if (!day_ns) return std::nullopt;
    std::int64_t ns = *day_ns;
    if (!c.done()) {
        if (!c.eat('T') && !c.eat(' ')) return std::nullopt;
        const auto time = parse_time(c);
        if (!time || __builtin_add_overflow(ns, *time, &ns)) return std::nullopt;
    }
    if (!c.done()) return std::nullopt;
    return ns;
}

}  // namespace

std::optional<std::int64_t> parse_iso_datetime(std::string_view text) noexcept {
    if (const auto ns = parse_plain_form(text)) return ns;
    return parse_general(text);
}

}  // namespace kaldex
