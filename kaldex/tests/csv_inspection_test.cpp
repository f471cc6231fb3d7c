// How the reader works out comments, delimiter and header from a file's leading lines.
#include <gtest/gtest.h>

#include <sstream>

#include "csv/inspection.h"
#include "csv_test_support.h"
#include "kaldex/csv.h"
#include "kaldex/errors.h"
#include "kaldex/summary.h"

namespace kaldex {
namespace {

using Names = std::vector<std::string>;

class CsvInspection : public test::CsvScratch {};

TEST_F(CsvInspection, LeadingCommentsAreKeptWithoutTheirMarks) {
    const auto path = write("c.csv", "#Sensor A\n## fs=1000\n\ntime,v\n0,1\n# later note\n1,2\n");
    const CsvDataFile f = read_csv_file(path);
    // Repeated marks and the blank after them are stripped, and the empty line is not kept as a
    // comment. The note further down is not collected, because only the comments before the header
    // count.
    EXPECT_EQ(f.comments, (Names{"Sensor A", "fs=1000"}));
    EXPECT_TRUE(f.has_header);
    EXPECT_EQ(f.variable_names, (Names{"time", "v"}));
    EXPECT_EQ(f.n_samples(), 2u);  // the comment after the data is skipped, not read as a row
}

TEST_F(CsvInspection, DelimiterGuessPrefersTheEarlierCandidateOnATie) {
    // "a;b" and "1,5;2,5": two commas, two semicolons.
    EXPECT_EQ(list_csv_header(write("tie.csv", "a;b\n1,5;2,5\n")), (Names{"a;b"}));
    EXPECT_EQ(read_csv_file(write("pipe.csv", "a|b\n1|2\n")).delimiter, "|");
    // Two tabs against one comma, so the count decides and the comma stays part of the second
    // header name.
    EXPECT_EQ(read_csv_file(write("tab.csv", "a\tb,c\n1\t2\n")).delimiter, "\t");
}

TEST_F(CsvInspection, OnlyTheFirstFiftyContentLinesDecideTheDelimiter) {
    std::string text = "a;b\n";
    // With the header this makes fifty content lines holding fifty semicolons. The lines added
    // next hold 200 commas, so if they were counted the comma would win and the header would be
    // the single name a;b.
    for (int i = 0; i < 49; ++i) text += "1;2\n";
    for (int i = 0; i < 100; ++i) text += "1,5,6\n";  // commas only from the 51st content line on
    EXPECT_EQ(list_csv_header(write("late.csv", text)), (Names{"a", "b"}));
}

TEST_F(CsvInspection, BlanksOnlyGiveTheWhitespaceMode) {
    // Runs of blanks count as one separator, so the second row has two fields and not four. Both
    // rows are numbers, which is why the names are generated.
    const CsvDataFile f = read_csv_file(write("ws.txt", "1 2\n3   4\n"));
    EXPECT_EQ(f.delimiter, "\\s+");
    EXPECT_EQ(f.variable_names, (Names{"col_0", "col_1"}));
    std::ostringstream out;
    print_csv_summary(f, out);
    // The summary prints the delimiter in quoted, escaped form: its single backslash appears
    // doubled.
    EXPECT_NE(out.str().find("  delimiter   : '\\\\s+'\n"), std::string::npos) << out.str();
}

TEST_F(CsvInspection, HeaderTestAndItsOverrides) {
    const auto numbers = write("n.csv", "1,2\n3,4\n");
    EXPECT_EQ(list_csv_header(numbers), std::nullopt);
    EXPECT_EQ(list_csv_variables(numbers), (Names{"col_0", "col_1"}));
    EXPECT_EQ(list_csv_header(numbers, true), (Names{"1", "2"}));
    EXPECT_EQ(list_csv_variables(numbers, true), (Names{"1", "2"}));
    const auto words = write("w.csv", "x,y\n3,4\n");
    EXPECT_EQ(list_csv_variables(words, false), (Names{"col_0", "col_1"}));
    // With the header switched off, the row of words is read as data, giving two rows instead of
    // one.
    EXPECT_EQ(read_csv_file(words, {.has_header = false}).n_samples(), 2u);
}

// A first line whose fields are split at semicolons, and whether it should be taken as a header.
struct NumericCase {
    const char* first_row;
    bool header;
};

class CsvNumericToken : public test::CsvScratch, public ::testing::WithParamInterface<NumericCase> {};

TEST_P(CsvNumericToken, FirstRowIsAHeaderOnlyWithANonNumericField) {
    const auto path = write("t.csv", std::string(GetParam().first_row) + "\n");
    // The delimiter is given rather than guessed, so that commas inside the fields cannot win the
    // guess and change what is tested.
    EXPECT_EQ(list_csv_header(path, std::nullopt, ";").has_value(), GetParam().header) << GetParam().first_row;
}

// One comma may serve as a decimal sign, so 1,5 is a number, but 1,2,3 is not. Single underscores
// between digits and blanks around a number are accepted, while a leading or doubled underscore,
// an exponent without digits, hexadecimal or an empty field makes the row a header.
INSTANTIATE_TEST_SUITE_P(Cases, CsvNumericToken,
                         ::testing::Values(NumericCase{"12;-3.5e-2;NaN", false}, NumericCase{"1,5;.5;5.", false},
                                           NumericCase{"1_000;+inf;-Infinity", false}, NumericCase{" 7 ;1E+3", false},
                                           NumericCase{"1,2,3;4", true}, NumericCase{"time;4", true},
                                           NumericCase{"1;", true}, NumericCase{"1__0;2", true},
                                           NumericCase{"_1;2", true}, NumericCase{"1e;2", true},
                                           NumericCase{"0x10;2", true}));

// Whatever follows the first mebibyte of the first line, it takes no part in the header test:
// a text field after it, or one field that fills it, leaves a head of numbers (or nothing).
TEST_F(CsvInspection, HeaderTestReadsTheHeadOfALongFirstLine) {
    // Repeats a number until the line is longer than the tested head, so the text appended last
    // begins beyond the limit and cannot influence the result.
    const auto numbers_then = [](const std::string& separator, const std::string& last) {
        std::string line;
        while (line.size() <= csv::HEADER_TEST_BYTES) line += "1234567890.123456789" + separator;
        return line + last;
    };
    const std::string commas = numbers_then(",", "time");
    // An unset header_fields means that no header is expected. In the last case the x stands
    // inside the head, so the whole line becomes the header: its fields are the commas counted in
    // the long part, plus one for the comma after x, plus one because fields outnumber separators.
    const struct {
        const char* label;
        std::string first_line;
        const char* delimiter;
        std::optional<std::size_t> header_fields;
    } cases[] = {
        {"one long field", std::string(csv::HEADER_TEST_BYTES + 10, 'a'), "auto", std::nullopt},
        {"text after the head", commas, "auto", std::nullopt},
        {"text after the head, blanks", numbers_then(" ", "time"), "auto", std::nullopt},
        {"text field cut by the limit", numbers_then(";", std::string(csv::HEADER_TEST_BYTES, 'b')), ";", std::nullopt},
        {"text in the head", "x," + commas, "auto", std::count(commas.begin(), commas.end(), ',') + 2},
    };
    for (const auto& c : cases) {
        // The second line gives the file a content row after the long one.
        const auto header = list_csv_header(write("long.csv", c.first_line + "\n1\n"), std::nullopt, c.delimiter);
        EXPECT_EQ(header ? std::optional<std::size_t>(header->size()) : std::nullopt, c.header_fields) << c.label;
    }
}

TEST_F(CsvInspection, EmptyAndContentlessFilesFail) {
    const auto empty = write("empty.csv", "");
    const auto bom_only = write("bom.csv", "\xEF\xBB\xBF");
    const auto comments = write("comments.csv", "# only\n\n   \n#\n");
    EXPECT_EQ(test::message_of([&] { read_csv_file(empty); }), "Empty CSV file: " + empty.string());
    // A file holding only a byte order mark is reported as empty, whereas one with nothing but
    // comments and blank lines gets a message of its own.
    EXPECT_EQ(test::message_of([&] { read_csv_file(bom_only); }), "Empty CSV file: " + bom_only.string());
    EXPECT_EQ(test::message_of([&] { list_csv_header(comments); }),
              "No CSV content rows found in: " + comments.string());
}

TEST_F(CsvInspection, DecimalCommasWithSemicolons) {
    const auto path = test::csv_fixture("pandas_decimal_comma.csv");
    // Six commas against five semicolons: the comma wins the guess, and the rows do not fit it.
    EXPECT_EQ(list_csv_header(path), (Names{"time;level"}));
    EXPECT_EQ(test::message_of([&] { read_csv_file(path); }),
              "Expected 1 fields in line 2 of " + path.string() + ", saw 3");
    // Naming the delimiter overrides the guess and makes the rows fit, but values such as 1,5 then
    // stay text.
    const CsvDataFile f = read_csv_file(path, {.delimiter = ";"}, std::nullopt, false);
    EXPECT_EQ(f.variable_names, (Names{"time", "level"}));
    EXPECT_EQ(f.get("time").dtype_name(), "object");  // the parse reads decimal points only
    EXPECT_EQ(f.get("level").dtype_name(), "object");
}

}  // namespace
}  // namespace kaldex
