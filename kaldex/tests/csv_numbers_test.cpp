// Numbers read straight from the text: the same values, types and missing entries as fields
// tokenized one by one, whatever the delimiter, line ends and field lengths.
#include <gtest/gtest.h>

#include <fast_float/fast_float.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "csv/field_value.h"
#include "csv_test_support.h"
#include "kaldex/csv.h"

namespace kaldex {
namespace {

/// Numbers of every length around the eight-byte blocks, signs, exponents, the edges of exact
/// doubles, and texts that only start like numbers.
const char* const NUMBER_TEXTS[] = {
    "0",
    "-0",
    "+0",
    "7",
    "-1.23457",
    "12.3457",
    "1234567",
    "12345678",
    "123456789",
    "1234567.8",
    "12345678.9",
    "0.12345678",
    "-0.000123457",
    "1.23457e+06",
    "-1.23457E-07",
    "1e5",
    "1e-0005",
    "1e22",
    "1e23",
    "1e-22",
    "1e-23",
    "9007199254740992",
    "9007199254740993",
    "9007199254740993.5",
    "1234567890123456789",
    "12345678901234567890",
    "0.1234567890123456789",
    "1.",
    ".5",
    "-.5e3",
    "007",
    "00.5",
    "1e",
    "1e+",
    "1.5e5.3",
    "1.2.3",
    "1e00005",
    "inf",
    "-Infinity",
    "nan",
    "+-1",
    "-",
    ".",
    "1_0",
    "0x10",
    "2.5x",
    "12345678901234567890123",
};

// Compares real_prefix with fast_float on where the number ends and on the value. A text that does
// not start with a number must give a null pointer.
TEST(CsvNumbers, PrefixesReadAsFastFloatReadsThem) {
    for (const char* text : NUMBER_TEXTS) {
        // Alone (the text ends with the number) and followed by more text (eight bytes at a time).
        for (const std::string& s : {std::string(text), std::string(text) + ",0123456789abcdef"}) {
            const char* b = s.data();
            const char* e = b + s.size();
            // The two start values differ, so a result that was never written cannot pass as
            // equal.
            double ours = -1.0;
            const char* stop = csv::real_prefix(b, e, ours);
            // fast_float refuses a leading plus by default, while real_prefix accepts one, so the
            // reference starts behind it. A plus followed by another sign is left in place and
            // counts as no number, as in +-1.
            const char* from = *b == '+' && b + 1 != e && b[1] != '+' && b[1] != '-' ? b + 1 : b;
            double theirs = -2.0;
            const auto r = fast_float::from_chars(from, e, theirs);
            const bool taken = *b != '+' || from != b;
            // An out-of-range result still counts as read, because fast_float then delivers an end
            // pointer and a value of infinity or zero.
            if (!taken || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)) {
                EXPECT_EQ(stop, nullptr) << s;
                continue;
            }
            // Both must stop at the same character: 1.2.3 ends before its second point, and 1e
            // ends before the e, since an exponent without digits is not part of the number.
            EXPECT_EQ(stop, r.ptr) << s;
            // Comparing bits tells -0 from 0 and lets NaN match NaN, neither of which a comparison
            // of doubles would do.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(theirs)) << s;
        }
    }
}

TEST(CsvNumbers, DrawnDecimalsReadAsFastFloatReadsThem) {
    std::mt19937_64 rng(11);
    // Returns n random digits, and an empty string for n = 0. Drawn texts can therefore lack
    // digits before or after the point, or have none at all.
    const auto digits = [&](int n) {
        std::string d;
        for (int k = 0; k < n; ++k) d += static_cast<char>('0' + rng() % 10);
        return d;
    };
    for (int i = 0; i < 200'000; ++i) {
        std::string s = rng() % 2 ? "-" : "";
        s += digits(static_cast<int>(rng() % 12));
        if (rng() % 3 != 0) s += "." + digits(static_cast<int>(rng() % 12));
        // Exponents have one or two digits. With at most eleven digits on either side of the
        // point, the values stay far inside the range of a double.
        if (rng() % 3 == 0) s += (rng() % 2 ? "e" : "E") + std::string(rng() % 2 ? "-" : "+") + digits(1 + rng() % 2);
        s += rng() % 2 ? ",tail" : "";
        double ours = 0.0, theirs = 0.0;
        const char* stop = csv::real_prefix(s.data(), s.data() + s.size(), ours);
        const auto r = fast_float::from_chars(s.data(), s.data() + s.size(), theirs);
        // An error here can only mean that no number was found, since the drawn values cannot
        // leave the range. The texts never begin with a plus either, so the reference needs no
        // adjustment.
        if (r.ec != std::errc()) {
            ASSERT_EQ(stop, nullptr) << s;
            continue;
        }
        ASSERT_EQ(stop, r.ptr) << s;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(theirs)) << s;
    }
}

TEST(CsvNumbers, IntegersReadAsFromCharsReadsThem) {
    std::vector<std::string> texts(std::begin(NUMBER_TEXTS), std::end(NUMBER_TEXTS));
    // Eighteen nines fit into 64 bits and nineteen do not, while a 9 with eighteen zeros still
    // fits. The sevens behind two zeros check that leading zeros do not count towards the length:
    // nineteen sevens fit although 21 characters are read.
    for (std::size_t n = 1; n <= 21; ++n) {  // around the longest that cannot overflow
        texts.emplace_back(n, '9');
        texts.push_back("-" + std::string(n, '9'));
        texts.push_back("-9" + std::string(n - 1, '0'));
        texts.push_back("00" + std::string(n, '7') + ",1");
    }
    // The largest and smallest 64-bit values, each followed by its neighbour just out of range,
    // then misplaced or lone signs.
    for (const char* edge : {"9223372036854775807", "9223372036854775808", "-9223372036854775808",
                             "-9223372036854775809", "+12", "+-12", "-", "+", "-x"})
        texts.emplace_back(edge);
    for (const std::string& text : texts) {
        for (const std::string& s : {text, text + ",0123456789abcdef"}) {
            const char* b = s.data();
            const char* e = b + s.size();
            std::int64_t ours = -1;
            const char* stop = csv::integer_prefix(b, e, ours);
            const bool plus = *b == '+';
            std::int64_t theirs = -2;
            const auto r = std::from_chars(plus ? b + 1 : b, e, theirs);
            // std::from_chars takes no plus, so it starts behind one. It would then read the -12
            // of +-12 as a number, which is why a second sign is ruled out here. An overflowing
            // integer must be refused as a whole, not cut to the digits that fit.
            if (r.ec != std::errc() || (plus && (b[1] == '+' || b[1] == '-'))) {
                EXPECT_EQ(stop, nullptr) << s;
                continue;
            }
            EXPECT_EQ(stop, r.ptr) << s;
            EXPECT_EQ(ours, theirs) << s;
        }
    }
}

/// A vector's entries as texts that tell every difference: the bits of numbers, absent entries.
std::vector<std::string> entries(const Array& a) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::string_view t;
        // The quotes keep an empty text, shown as two quote marks, apart from an absent entry.
        // Types other than generic, Float64 and Int64 are read as single bytes in the last branch,
        // which suits booleans; a wider type would need a branch of its own.
        if (is_generic(a.dtype()))
            out.push_back(a.text_at(i, t) ? "'" + std::string(t) + "'" : "<absent>");
        else if (a.dtype() == DType::Float64)
            out.push_back(std::to_string(std::bit_cast<std::uint64_t>(a.values<double>()[i])));
        else if (a.dtype() == DType::Int64)
            out.push_back(std::to_string(a.values<std::int64_t>()[i]));
        else
            out.push_back(std::to_string(a.values<std::uint8_t>()[i]));
    }
    return out;
}

// Writes the same rows with different delimiters and line ends, so that the results of two ways of
// reading can be compared column by column.
class CsvQuickFields : public test::CsvScratch {
  protected:
    /// Reads rows joined by delimiter and line_end; with a two-byte delimiter every field is
    /// tokenized first, the reference for every other delimiter.
    CsvDataFile read(const std::vector<std::vector<std::string>>& rows, const std::string& delimiter,
                     const std::string& line_end, bool final_break) {
        std::string text;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t j = 0; j < rows[r].size(); ++j) text += (j ? delimiter : "") + rows[r][j];
            if (r + 1 < rows.size() || final_break) text += line_end;
        }
        // Each call writes to the same t.csv. The test below still uses an earlier result after
        // later calls have replaced the file, so a result must hold its own data.
        return read_csv_file(write("t.csv", text), {.has_header = true, .delimiter = delimiter}, std::nullopt, false);
    }
};

TEST_F(CsvQuickFields, SameEntriesAsTokenizedFields) {
    // Each field after rows that made its column reals or integers, at the start, middle and
    // end of its row, and rows after it.
    std::vector<std::string> fields(std::begin(NUMBER_TEXTS), std::end(NUMBER_TEXTS));
    // Fields that need more than a plain number read: missing markers, quotes, blanks on either
    // side, a comment mark inside or in front, and words.
    for (const char* odd : {"", "NA", "#N/A", "\"2.5\"", "\"1\"\"2\"", " 3.5", "3.5 ", "1.5#note", "true", "-nan"})
        fields.emplace_back(odd);
    for (std::size_t n = 1; n <= 20; ++n) {  // field ends at every place of the blocks
        fields.emplace_back(n, '9');
        fields.push_back("-" + std::string(n, '1') + ".5e-3");
    }
    for (const std::string& field : fields) {
        // Before the tested field the first column has seen a real and the other two integers. The
        // row after it continues the first two in kind, while 4e1 brings a real into the last
        // column.
        const std::vector<std::vector<std::string>> rows = {
            {"r", "i", "last"}, {"0.5", "1", "2"}, {field, field, field}, {"-2.5", "3", "4e1"}};
        // The CR LF variant leaves out the final line end, so its last field is ended by the end
        // of the text.
        for (const auto& [line_end, final_break] :
             {std::pair{"\n", true}, std::pair{"\r\n", false}, std::pair{"\r", true}}) {
            const CsvDataFile reference = read(rows, "::", line_end, final_break);
            for (const std::string delimiter : {",", "\t"}) {  // a blank one is skipped after fields
                const CsvDataFile quick = read(rows, delimiter, line_end, final_break);
                for (const std::string& name : reference.variable_names) {
                    const Array& a = quick.get(name);
                    const Array& b = reference.get(name);
                    const std::string where = "field '" + field + "' column " + name + " delimiter '" + delimiter + "'";
                    // Types are compared as well as entries, since a column could hold equal
                    // numbers under a different type.
                    EXPECT_EQ(a.dtype_name(), b.dtype_name()) << where;
                    EXPECT_EQ(entries(a), entries(b)) << where;
                }
            }
        }
    }
}

// When the delimiter is a character that numbers may contain, the split must come first and the
// number may not read across it.
TEST_F(CsvQuickFields, DelimitersThatNumbersHoldSplitThem) {
    struct Case {
        const char* delimiter;
        const char* text;
        std::vector<double> a, b;
    };
    // With the point as delimiter, 1.25e3 becomes 1 and 25e3. With e, the row 1.5 holds one field
    // only, so its second column is missing and reads as NaN, while 2e5 gives 2 and 5. With the
    // underscore, 1_0.5 gives 1 and 0.5 instead of one number with a digit separator.
    const Case cases[] = {
        {".", "a.b\n0.5\n1.25e3\n", {0, 1}, {5, 25e3}},
        {"e", "aeb\n1.5\n2e5\n", {1.5, 2}, {std::nan(""), 5}},
        {"_", "a_b\n1_0.5\n", {1}, {0.5}},
    };
    for (const Case& c : cases) {
        const CsvDataFile f =
            read_csv_file(write("t.csv", c.text), {.has_header = true, .delimiter = c.delimiter}, std::nullopt, false);
        for (const auto& [name, want] : {std::pair{"a", c.a}, std::pair{"b", c.b}}) {
            // Conversion to doubles lets integer and real columns be compared with the same
            // expected lists.
            const std::vector<double> got = f.get(name).to_float64();
            ASSERT_EQ(got.size(), want.size()) << c.delimiter << " " << name;
            for (std::size_t i = 0; i < want.size(); ++i) {
                // NaN is not equal to itself, so a missing entry needs its own check.
                if (std::isnan(want[i]))
                    EXPECT_TRUE(std::isnan(got[i])) << c.delimiter << " " << name << i;
                else
                    EXPECT_EQ(got[i], want[i]) << c.delimiter << " " << name << i;
            }
        }
    }
}

TEST_F(CsvQuickFields, BadRowsKeepTheirLineNumbers) {
    std::vector<std::vector<std::string>> rows = {{"a", "b"}, {"1.5", "2"}, {"2.5", "3"}, {"3.5", "4", "5"}};
    // The comma takes the direct number path and the two-byte delimiter the tokenizer, and both
    // have to report the same line.
    for (const std::string delimiter : {",", "::"}) {
        const std::string shown = (dir() / "t.csv").string();
        EXPECT_EQ(test::message_of([&] { read(rows, delimiter, "\r\n", true); }),
                  "Expected 2 fields in line 4 of " + shown + ", saw 3");
    }
}

}  // namespace
}  // namespace kaldex
