// ISO date-time texts to nanoseconds: the common fixed form and every other accepted form.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kaldex/datetime.h"

namespace kaldex {
namespace {

// The 64-bit type matters, as it makes the products in the table below 64-bit too.
constexpr std::int64_t S = 1'000'000'000;  // nanoseconds per second

struct DateCase {
    const char* text;
    // Nanoseconds since 1970-01-01 UTC, or nullopt where the text must be refused.
    std::optional<std::int64_t> ns;
};

// An offset is subtracted, so 09:00 at +01:00 is 08:00 UTC. Digits after the ninth decimal are
// cut, not rounded. Second 60 is accepted and runs into the next minute, but 61 is refused. Whole
// days from -106750 to 106750 are accepted and the days next to them refused. Those day counts
// start as 64-bit numbers because days times 86400 already exceeds 32 bits.
const DateCase DATE_CASES[] = {
    {"2024-03-01T08:00:00", 1'709'280'000 * S},
    {"2024-03-01 08:00:00", 1'709'280'000 * S},
    {"2024-03-01T08:00:00.5", 1'709'280'000 * S + 500'000'000},
    {"2024-03-01T08:00:00,25", 1'709'280'000 * S + 250'000'000},
    {"2024-03-01T08:00:00.123456", 1'709'280'000 * S + 123'456'000},
    {"2024-03-01T08:00:00.123456789", 1'709'280'000 * S + 123'456'789},
    {"2024-03-01T08:00:00.1234567891234", 1'709'280'000 * S + 123'456'789},
    {"2024-03-01T08:00:00.000000001", 1'709'280'000 * S + 1},
    {"2024-03-01T08:00:00Z", 1'709'280'000 * S},
    {"2024-03-01T08:00:00.5Z", 1'709'280'000 * S + 500'000'000},
    {"2024-03-01T09:00:00+01:00", 1'709'280'000 * S},
    {"2024-03-01T07:30:00.25-0030", 1'709'280'000 * S + 250'000'000},
    {"2024-03-01T08:00", 1'709'280'000 * S},
    {"2024-03-01", 1'709'251'200 * S},
    {"2000-02-29T23:59:59", 951'868'799 * S},
    {"1969-12-31T23:59:59", -S},
    {"2016-12-31T23:59:60", 1'483'228'800 * S},
    {"1677-09-23T00:00:00", std::int64_t{-106'750} * 86'400 * S},
    {"2262-04-10T23:59:59.999999999", std::int64_t{106'751} * 86'400 * S - 1},
    {"1677-09-22T00:00:00", std::nullopt},
    {"2262-04-11T00:00:00", std::nullopt},
    {"2023-02-29T00:00:00", std::nullopt},
    {"2024-13-01T00:00:00", std::nullopt},
    {"2024-00-01T00:00:00", std::nullopt},
    {"2024-03-00T00:00:00", std::nullopt},
    {"2024-03-01T24:00:00", std::nullopt},
    {"2024-03-01T08:60:00", std::nullopt},
    {"2024-03-01T08:00:61", std::nullopt},
    {"2024-03-01T08:00:00.", std::nullopt},
    {"2024-03-01T08:00:00.5x", std::nullopt},
    {"2024-03-01T08:00:00x", std::nullopt},
    {"2024-03-01X08:00:00", std::nullopt},
    {"2024-3-01T08:00:00", std::nullopt},
    {"2024-03-01T8:00:00", std::nullopt},
    {"2024/03/01T08:00:00", std::nullopt},
    {"2024-03-01T08:00:0a", std::nullopt},
    {"+024-03-01T08:00:00", std::nullopt},
    {"", std::nullopt},
};

// Refused texts compare as nullopt, so one expectation covers both outcomes and no exception is
// expected.
TEST(IsoDateTime, FormsAndLimits) {
    for (const DateCase& c : DATE_CASES) EXPECT_EQ(parse_iso_datetime(c.text), c.ns) << c.text;
}

// Reusing the table keeps the two readers in step, so a form added there is tested on both paths.
TEST(IsoDateTime, SurroundingBlanksChangeNothing) {
    // Blanks around a text take it off the fixed-form path, so both readers meet here.
    for (const DateCase& c : DATE_CASES) {
        // The set covers the six ASCII blanks, with some in pairs to show that more than one is
        // removed.
        for (const char* blank : {" ", "\t", "\r\n", "\v\f"}) {
            const std::string padded = blank + std::string(c.text) + blank;
            // A text of nothing but blanks is refused just like the empty text.
            EXPECT_EQ(parse_iso_datetime(padded), std::string_view(c.text).empty() ? std::nullopt : c.ns) << padded;
        }
    }
}

}  // namespace
}  // namespace kaldex
