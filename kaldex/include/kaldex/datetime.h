#pragma once
// Calendar arithmetic and ISO-8601 parsing for date-time values (nanoseconds since 1970-01-01 UTC).

#include <cstdint>
#include <optional>
#include <string_view>

namespace kaldex {

/// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept;

/// Parses an ISO-8601 instant: a date alone (YYYY-MM-DD), or a date and a time (HH:MM, HH:MM:SS
/// or HH:MM:SS.fraction, the fraction to nanoseconds) joined by "T" or a blank, optionally
/// followed by "Z" or a ±hh:mm (or ±hhmm) offset; an instant with an offset is taken as UTC.
/// Surrounding blanks are allowed; anything else gives nothing.
std::optional<std::int64_t> parse_iso_datetime(std::string_view text) noexcept;

}  // namespace kaldex
