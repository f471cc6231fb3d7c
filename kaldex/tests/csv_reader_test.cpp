// Reading tables: type inference, quoting, comments, ragged rows, naming and column choice.
#include <gtest/gtest.h>

#include <cmath>

#include "csv_test_support.h"
#include "kaldex/csv.h"
#include "kaldex/errors.h"

namespace kaldex {
namespace {

using Names = std::vector<std::string>;
using test::message_of;

/// Texts of a generic vector, "<absent>" for absent entries.
Names texts(const Array& a) {
    // The result has one entry per array element, so a test can compare a whole column, its
    // missing entries included, in one expectation.
    Names out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::string_view t;
        // The bool result of text_at, not an empty text, marks a missing entry. An empty but
        // present text therefore comes out as "" and stays distinct from "<absent>".
        out.push_back(a.text_at(i, t) ? std::string(t) : "<absent>");
    }
    return out;
}

class CsvReader : public test::CsvScratch {
  protected:
    // Every call writes to the same t.csv, so a second read in one test replaces the first file.
    // The final false keeps the result out of DATA_VECTORS, so these tests leave the store empty.
    CsvDataFile read(const std::string& text, HeaderOption header = std::nullopt, const std::string& delim = "auto") {
        return read_csv_file(write("t.csv", text), {.has_header = header, .delimiter = delim}, std::nullopt, false);
    }
};

// A column's type is decided by all of its entries together, so one entry can move the whole
// column to another type.
TEST_F(CsvReader, ColumnTypesFollowTheirEntries) {
    // Missing entries turn whole numbers and truth values into float64, since NaN needs a real
    // type: im is 7, empty, N/A and bm is TRUE, empty, false. Column big is float64 because
    // 99999999999999999999 exceeds the int64 range. Column none has no value at all and also ends
    // as float64.
    const CsvDataFile f = read(
        "i,r,im,b,bm,t,none,big\n"
        "1,1.5,7,true,TRUE,a,,1\n"
        "-2,NA,,False,,b,NaN,99999999999999999999\n"
        "+3,1e3,N/A,TRUE,false,,null,2\n");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"i", "int64"},    {"r", "float64"}, {"im", "float64"},   {"b", "bool"},
        {"bm", "float64"}, {"t", "object"},  {"none", "float64"}, {"big", "float64"}};
    // The types are recorded twice, in the arrays and as text in the metadata, and the loop below
    // checks that the two agree.
    const Struct& dtypes = f.meta.at("dtypes").as_struct();
    for (const auto& [name, dtype] : expected) {
        EXPECT_EQ(f.get(name).dtype_name(), dtype) << name;
        EXPECT_EQ(dtypes.at(name).as_text(), dtype) << name;
    }
    EXPECT_EQ(f.get("i").values<std::int64_t>()[2], 3);
    const auto r = f.get("r").values<double>();
    EXPECT_TRUE(std::isnan(r[1]));
    EXPECT_EQ(r[2], 1000.0);
    const auto im = f.get("im").values<double>();
    EXPECT_EQ(im[0], 7.0);
    EXPECT_TRUE(std::isnan(im[1]) && std::isnan(im[2]));
    // Truth values are stored as bytes, so the False of the second row reads back as 0.
    EXPECT_EQ(f.get("b").values<std::uint8_t>()[1], 0);
    EXPECT_TRUE(std::isnan(f.get("bm").values<double>()[1]));
    EXPECT_EQ(texts(f.get("t")), (Names{"a", "b", "<absent>"}));
    EXPECT_EQ(f.meta.at("n_rows").as_int(), 3);
    EXPECT_EQ(f.meta.at("n_columns").as_int(), 8);
}

// Since x makes the column text, NA is kept as an ordinary word. Only the field with nothing in it
// is absent, so a person or code named NA is not lost.
TEST_F(CsvReader, MissingWordsStayTextInTextColumns) {
    const CsvDataFile f = read("name,v\nNA,1\nx,2\n,3\n");
    EXPECT_EQ(texts(f.get("name")), (Names{"NA", "x", "<absent>"}));
}

// Rows 5 to 7 hold the subtle cases: a quoted empty field is an empty text rather than a missing
// one, blanks outside the quotes are dropped, and a quoted 12 stays text in this text column.
TEST_F(CsvReader, QuotedFieldsHoldDelimitersQuotesLineBreaksAndHashes) {
    const CsvDataFile f = read(
        "id,note\n"
        "1,\"a, b\"\n"
        "2,\"say \"\"hi\"\"\"\n"
        "3,\"two\nlines\"\n"
        "4,\"# not a comment\"\n"
        "5,\"\"\n"
        "6, \"padded\"  \n"
        "7,\"12\"\n");
    EXPECT_EQ(texts(f.get("note")), (Names{"a, b", "say \"hi\"", "two\nlines", "# not a comment", "", "padded", "12"}));
    // The line break inside the quotes of row 3 must not start a new row. If it did, the rest of
    // that note would land in id and the column would no longer be int64.
    EXPECT_EQ(f.get("id").dtype_name(), "int64");
}

// A # begins a remark except where it is part of the missing word #N/A, both in the middle of a
// row and at its end.
TEST_F(CsvReader, CommentsBlankLinesAndSpreadsheetNA) {
    const CsvDataFile f = read(
        "a,b,c\n"
        "1,2,3 # trailing remark\n"
        "\n"
        "   \n"
        "# a comment line\n"
        "4,#N/A,6\n"
        "7,8,#N/A\n");
    // Seven lines follow the header or hold it, but the blank line, the line of spaces and the
    // comment line give no rows, which leaves three.
    EXPECT_EQ(f.n_samples(), 3u);
    EXPECT_EQ(f.get("a").dtype_name(), "int64");
    const auto b = f.get("b").values<double>();
    EXPECT_TRUE(std::isnan(b[1]));
    EXPECT_EQ(b[2], 8.0);
    // The remark and the blank before it are cut off before the entry is read, so it is still the
    // number 3. The column is float64 only because its last entry is #N/A.
    EXPECT_EQ(f.get("c").values<double>()[0], 3.0);
}

// Blanks and tabs around entries must go before types are inferred, and also from the header, or a
// lookup of "b" would miss a column named " b".
TEST_F(CsvReader, BlanksAfterADelimiterAreIgnored) {
    const CsvDataFile f = read("a, b\n 1,  2\n3,\t4\n");
    EXPECT_EQ(f.variable_names, (Names{"a", "b"}));
    EXPECT_EQ(f.get("b").values<std::int64_t>()[1], 4);
    EXPECT_EQ(f.get("a").dtype_name(), "int64");
}

// Width comes from the header. The row with only 4 leaves b and c missing, while a has a value in
// every row and so keeps int64.
TEST_F(CsvReader, ShortRowsFillWithMissingAndLongRowsFail) {
    const CsvDataFile f = read("a,b,c\n1,2,3\n4\n5,6\n");
    EXPECT_TRUE(std::isnan(f.get("c").values<double>()[1]));
    EXPECT_EQ(f.get("a").dtype_name(), "int64");
    const auto path = write("long.csv", "a,b\n1,2\n\n\"x\ny\",2\n3,4,5\n");
    EXPECT_EQ(message_of([&] { read_csv_file(path); }), "Expected 2 fields in line 6 of " + path.string() + ", saw 3");
    // These reads use the default arguments, which register a result, so an empty store shows that
    // a failed read leaves nothing behind.
    EXPECT_TRUE(DATA_VECTORS().empty());
    // Without a header the first row sets the width.
    const auto headerless = write("nohead.csv", "1,2\n3,4,5\n");
    EXPECT_EQ(message_of([&] { read_csv_file(headerless); }),
              "Expected 2 fields in line 2 of " + headerless.string() + ", saw 3");
}

TEST_F(CsvReader, UnterminatedQuoteFailsWithItsLine) {
    const auto path = write("open.csv", "a,b\n1,2\n3,\"never closed\n4,5\n");
    EXPECT_EQ(message_of([&] { read_csv_file(path); }),
              "Unterminated quoted field starting in line 3 of " + path.string());
}

TEST_F(CsvReader, HeaderNamesAreTrimmedFilledAndMadeUnique) {
    // Names are settled from left to right. Empty ones take their zero-based position, giving
    // col_1 and col_6. The second a becomes a_2 and the third a_3, so the a_2 written in the file
    // finds its name taken and becomes a_2_2.
    const CsvDataFile f = read(" a ,,a,b,a,a_2,\"\"\n1,2,3,4,5,6,7\n");
    EXPECT_EQ(f.variable_names, (Names{"a", "col_1", "a_2", "b", "a_3", "a_2_2", "col_6"}));
    EXPECT_EQ(f.header, f.variable_names);
    EXPECT_EQ(f.variables.size(), 7u);  // no column lost to a clash of names
    // The value 6 sits in the sixth column, which shows that the renamed column still carries its
    // own data.
    EXPECT_EQ(f.get("a_2_2").values<std::int64_t>()[0], 6);
}

// The choice sets the order of the variables as well as which ones are kept. The header still
// lists all the names of the file, while n_columns counts the kept columns only.
TEST_F(CsvReader, ColumnsAreCutToTheRequestedOrder) {
    const auto path = write("cols.csv", "a,b,c\n1,x,3\n");
    const CsvDataFile f = read_csv_file(path, {.columns = Names{"c", "a"}});
    EXPECT_EQ(f.variable_names, (Names{"c", "a"}));
    EXPECT_EQ(f.header, (Names{"a", "b", "c"}));
    EXPECT_EQ(f.meta.at("n_columns").as_int(), 2);
    // The message lists the unknown names in the order they were asked for, z before y, and leaves
    // out a, which exists.
    EXPECT_EQ(message_of([&] {
                  read_csv_file(path, {.columns = Names{"a", "z", "y"}});
              }),
              "Requested columns not in file: ['z', 'y']. Available: ['a', 'b', 'c']");
}

TEST_F(CsvReader, WhitespaceModeAndOtherDelimiters) {
    // Spaces and tabs mixed: given as the whitespace mode (the guess would pick the tab).
    const CsvDataFile ws = read_csv_file(test::csv_fixture("hand_whitespace.dat"),
                                         {.has_header = false, .delimiter = WHITESPACE_DELIMITER}, std::nullopt, false);
    // The whitespace mode is reported as the pattern text \s+, not as a blank or a tab.
    EXPECT_EQ(ws.delimiter, "\\s+");
    EXPECT_EQ(ws.get("col_0").to_float64(), (std::vector<double>{1.0, 3.5, 5.0}));
    EXPECT_EQ(texts(ws.get("col_2")), (Names{"x", "y", "z w"}));
    // A delimiter may be longer than one character, in which case the whole sequence separates the
    // fields.
    const CsvDataFile multi = read("a::b\n1::2\n", std::nullopt, "::");
    EXPECT_EQ(multi.get("b").values<std::int64_t>()[0], 2);
    EXPECT_EQ(message_of([&] { read("a\n", std::nullopt, ""); }), "The delimiter must not be empty.");
}

// A missing path and a folder give different messages, so a caller can tell a wrong name from a
// wrong kind of path.
TEST_F(CsvReader, PathsAndFolders) {
    EXPECT_EQ(message_of([&] { read_csv_file(dir() / "missing.csv"); }),
              "Path not found: " + (dir() / "missing.csv").string());
    EXPECT_EQ(message_of([&] { read_csv_file(dir()); }), "Expected a CSV file, got a directory: " + dir().string());
}

// Nothing is passed but the path, so the delimiter, the header and the leading comments are all
// found from the file itself.
TEST_F(CsvReader, HandWrittenLoggerExport) {
    const CsvDataFile f = read_csv_file(test::csv_fixture("hand_logger_tabs.tsv"));
    EXPECT_EQ(f.delimiter, "\t");
    EXPECT_EQ(f.comments, (Names{"Logger 7 export", "channel: accel_x"}));
    EXPECT_EQ(f.variable_names, (Names{"time", "ax", "status", "flag"}));
    const auto ax = f.get("ax").values<double>();
    EXPECT_EQ(ax[0], 0.12);
    // Both missing entries come back as NaN in this real column, whereas the missing status below
    // is an absent text.
    EXPECT_TRUE(std::isnan(ax[1]) && std::isnan(ax[2]));
    EXPECT_EQ(texts(f.get("status")), (Names{"ok", "ok", "warn", "<absent>"}));
    EXPECT_EQ(f.get("flag").dtype_name(), "bool");
}

// One set of expectations covers all three files, so differences in how they are written must not
// show in the names, types or values.
TEST_F(CsvReader, PandasTable) {
    for (const char* name : {"pandas_table.csv", "pandas_table_crlf.csv", "pandas_table_semicolon.csv"}) {
        SCOPED_TRACE(name);
        const CsvDataFile f = read_csv_file(test::csv_fixture(name));
        EXPECT_EQ(f.variable_names, (Names{"time", "count", "level", "ok", "label", "stamp"}));
        EXPECT_EQ(f.get("time").to_float64(), (std::vector<double>{0.0, 0.001, 0.002, 0.003}));
        // This count does not fit in 32 bits, so it would come out wrong if whole numbers passed
        // through a narrower type.
        EXPECT_EQ(f.get("count").values<std::int64_t>()[3], 40000000000);
        const auto level = f.get("level").values<double>();
        EXPECT_TRUE(std::isnan(level[1]));
        EXPECT_EQ(level[2], -3.25e-5);
        // An infinity is a value, not a missing entry, so it must not be turned into NaN.
        EXPECT_TRUE(std::isinf(level[3]));
        EXPECT_EQ(f.get("ok").dtype_name(), "bool");
        EXPECT_EQ(texts(f.get("label")), (Names{"plain", "with, comma", "say \"hi\"", "two\nlines"}));
        EXPECT_EQ(texts(f.get("stamp"))[0], "2024-01-02 03:04:05");  // date-times stay text here
    }
}

// With no header option given, the reader has to decide that the first row is data. The header is
// then nullopt rather than an empty list, and the names are generated from zero-based positions.
TEST_F(CsvReader, PandasHeaderless) {
    const CsvDataFile f = read_csv_file(test::csv_fixture("pandas_headerless.csv"));
    EXPECT_FALSE(f.has_header);
    EXPECT_EQ(f.header, std::nullopt);
    EXPECT_EQ(f.variable_names, (Names{"col_0", "col_1", "col_2"}));
    EXPECT_EQ(f.get("col_1").values<std::int64_t>()[1], -2);
    EXPECT_TRUE(std::isnan(f.get("col_2").values<double>()[1]));
}

// One fixture file with the encoding name to read it by. Some files appear twice under different
// names for the encoding, which must give the same result.
struct EncodingCase {
    const char* file;
    const char* encoding;
};

class CsvEncoding : public test::CsvScratch, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(CsvEncoding, NamesDecodeToUtf8) {
    const CsvDataFile f =
        read_csv_file(test::csv_fixture(GetParam().file), {.encoding = GetParam().encoding}, std::nullopt, false);
    EXPECT_EQ(f.variable_names, (Names{"name", "value"}));  // no byte-order mark in the first name
    // The expected texts are UTF-8 bytes whatever the file's encoding, for example C3 BC for u
    // with two dots.
    const Names names = texts(f.get("name"));
    EXPECT_EQ(names[0], "M\xC3\xBCller");
    EXPECT_EQ(names[1], "Se\xC3\xB1or");
    // The third name starts with the euro sign, which Latin-1 cannot express, so it is checked
    // only where a file has a third row.
    if (names.size() > 2) {
        EXPECT_EQ(names[2],
                  "\xE2\x82\xAC"
                  "uro");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CsvEncoding,
                         ::testing::Values(EncodingCase{"pandas_names_latin1.csv", "latin-1"},
                                           EncodingCase{"pandas_names_cp1252.csv", "cp1252"},
                                           EncodingCase{"pandas_names_cp1252.csv", "WINDOWS-1252"},
                                           EncodingCase{"pandas_names_utf16.csv", "utf-16"},
                                           EncodingCase{"pandas_names_utf8_bom.csv", "utf-8"},
                                           EncodingCase{"pandas_names_utf8_bom.csv", "utf_8_sig"}));

TEST_F(CsvReader, UndecodableBytesBecomeReplacementCharacters) {
    // A stray latin-1 byte, a cut-off sequence, an overlong form and a NUL byte.
    const CsvDataFile f = read(std::string("t,v\nM\xFCller,1\nab\xE2\x82,2\n\xC0\xAF!,3\nnul\0x,4\n", 34));
    // The cut-off sequence E2 82 becomes one replacement character, but the overlong C0 AF becomes
    // two, one for each byte. The NUL is kept, which is why the last expected text needs its
    // length of 5.
    EXPECT_EQ(texts(f.get("t")),
              (Names{"M\xEF\xBF\xBDller", "ab\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD!", std::string("nul\0x", 5)}));
    // The first two bytes are a little-endian byte-order mark, and the final 00 D8 is half of a
    // surrogate pair with no partner. The names must still be listed.
    const auto odd = write("odd16.csv", std::string("\xFF\xFEv\0\n\0"
                                                    "1\0\n\0\x00\xD8",
                                                    12));  // lone surrogate
    EXPECT_EQ(list_csv_variables(odd, std::nullopt, "auto", "utf-16"), (Names{"v"}));
    EXPECT_EQ(message_of([&] { read_csv_file(write("x.csv", "a\n1\n"), {.encoding = "klingon"}); }),
              "Unknown encoding: 'klingon'");
}

TEST_F(CsvReader, BadBytesAreRepairedWhereverTheySit) {
    // The rows' own scan vouches for ASCII only: bad bytes in the header alone, valid UTF-8
    // beyond ASCII, and a read that fails on the unrepaired text must all come out as if the
    // text had been checked and repaired first.
    struct Case {
        // The raw bytes of the file, then the expected column names and the expected entries of
        // the first column, both after repair.
        std::string text;
        Names names;
        Names first_texts;
    };
    const std::vector<Case> cases = {
        {"M\xFCller,v\nx,1\n", {"M\xEF\xBF\xBDller", "v"}, {"x"}},
        {"M\xC3\xBCller,v\n\xC3\xA4,1\n", {"M\xC3\xBCller", "v"}, {"\xC3\xA4"}},
        {"t,v\nx,1\ny\xFF,2\n", {"t", "v"}, {"x", "y\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        const CsvDataFile f = read(c.text);
        EXPECT_EQ(f.variable_names, c.names) << c.text;
        // The column is looked up by its repaired name, so this also fails if the names and the
        // stored variables were repaired differently.
        EXPECT_EQ(texts(f.get(c.names.front())), c.first_texts) << c.text;
    }
    // The error is raised while the header still has a bad byte, yet its message must show the
    // repaired name.
    EXPECT_EQ(message_of([&] { read_csv_file(write("bad.csv", "M\xFCller\n1\n"), {.columns = Names{"x"}}); }),
              "Requested columns not in file: ['x']. Available: ['M\xEF\xBF\xBDller']");
}

TEST_F(CsvReader, HostileInputFailsClearlyWithinBoundedMemory) {
    std::string wide_header;
    // The header has 1001 names, c0 to c999 and last. Each one-field row below lacks 1000 entries,
    // so 20000 rows lack 20 million.
    for (int i = 0; i < 1000; ++i) wide_header += "c" + std::to_string(i) + ",";
    wide_header += "last\n";
    std::string one_field_rows;
    for (int i = 0; i < 20000; ++i) one_field_rows += "1\n";
    std::string too_wide;
    // The loop runs 100001 times, and each pass adds one field and one delimiter.
    for (int i = 0; i <= 100000; ++i) too_wide += "x,";
    // In the last case the first quote opens the field and the next two read as one escaped quote,
    // so nothing closes it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        // A small file whose short rows would ask for twenty million missing entries.
        {wide_header + one_field_rows, "Too many missing entries in "},
        {too_wide + "\n", "Too many columns in "},
        {"a,b\n\"\"\"\n", "Unterminated quoted field starting in line 2 of "},
    };
    for (const auto& [text, prefix] : cases) {
        const std::string message = message_of([&] { read_csv_file(write("h.csv", text)); });
        // Only the start is compared, as the rest of the message depends on the path and the
        // limits.
        EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
    }
    // Binary garbage reads as text columns or fails on its rows, never worse.
    std::string garbage;
    // The fixed start value gives the same bytes on every run, so a failure can be repeated. The
    // unsigned product wraps around by definition, and the top byte of the state is taken.
    std::uint32_t state = 12345;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1664525u + 1013904223u;
        garbage += static_cast<char>(state >> 24);
    }
    const std::string message = message_of([&] { read_csv_file(write("g.csv", garbage)); });
    // message_of gives "(no error)" when nothing is thrown. A search from position 0 that returns
    // 0 means the message starts with that prefix.
    EXPECT_TRUE(message == "(no error)" || message.rfind("Expected ", 0) == 0 || message.rfind("Unterminated ", 0) == 0)
        << message;
}

}  // namespace
}  // namespace kaldex
