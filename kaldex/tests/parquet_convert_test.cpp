// Conversions to Parquet and Parquet merges: every output read back by DuckDB with its column
// names, types and values; the tables built per source kind; the messages.
#include <sys/wait.h>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "convert/mat_writer.h"
#include "kaldex/errors.h"
#include "kaldex/output_file.h"
#include "kaldex/parquet_convert.h"
#include "mat/matio_handles.h"
#include "output_test_support.h"
#include "parquet_expected.h"
#include "test_support.h"

namespace kaldex {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::duckdb_available;
using testing::duckdb_output;

// Callers ask duckdb_available() before coming here, because output that is not JSON makes
// json::parse throw. The ordered_json alias keeps the columns in the order DuckDB reported them,
// which expect_duckdb_table compares.
json duckdb_read(const fs::path& path) {
    return json::parse(duckdb_output(path));
}

/// One column as DuckDB must read it: name, DuckDB type, values in read_back.mjs's forms.
struct Expected {
    std::string name;
    std::string type;
    // Integers and times are written as strings ("7", or nanoseconds since 1970), reals as JSON
    // numbers. A real NaN is the string "NaN", while a missing text or time is null.
    json values;
};

// Skipping or a failed ASSERT returns from this helper alone, so the calling test carries on with
// its remaining checks. A test that needs DuckDB afterwards must therefore ask duckdb_available()
// again, as several below do.
void expect_duckdb_table(const fs::path& path, const std::vector<Expected>& columns) {
    if (!duckdb_available()) GTEST_SKIP() << "DuckDB is not installed (run scripts/install-duckdb)";
    const json got = duckdb_read(path).at("columns");
    std::vector<std::string> names, want;
    for (const auto& [name, column] : got.items()) names.push_back(name);
    for (const Expected& c : columns) want.push_back(c.name);
    // Names and their order are settled first and fatally, because the at() calls below would
    // throw on a column that is not there.
    ASSERT_EQ(names, want) << path;
    for (const Expected& c : columns) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(got.at(c.name).at("type"), c.type);
        // The JSON library compares numbers by value across integer and real, so an expected 1
        // matches a DOUBLE read as 1.0. A string "1" would not match, which keeps BIGINT and
        // DOUBLE expectations apart.
        EXPECT_EQ(got.at(c.name).at("values"), c.values);
    }
}

// An empty optional becomes an absent entry, which DuckDB reads back as null and not as an empty
// text.
Array texts(const std::vector<std::optional<std::string>>& entries) {
    TextVectorBuilder b;
    for (const auto& e : entries) {
        if (e)
            b.push(*e);
        else
            b.push_absent();
    }
    return b.finish();
}

Array int64s(std::vector<std::int64_t> v) {
    return Array::from_vector(DType::Int64, std::move(v));
}

// The tests add 1000 or 2000 to this, which is one or two microseconds in nanoseconds, so no
// offset is lost when DuckDB reads the times back.
constexpr std::int64_t T0 = 1'700'000'000'000'000'000LL;  // whole microseconds: DuckDB's precision

// Columns are inserted in the order given, and the merge tests count on that order in the output.
// A repeated name would replace the earlier array instead of adding a column.
void write_table(const fs::path& path, std::initializer_list<std::pair<std::string, Array>> columns) {
    VectorMap m;
    for (const auto& [name, a] : columns) m.insert_or_assign(name, a);
    write_parquet_table(path, m);
}

std::string text_of(const fs::path& p) {
    return p.string();
}

// ---- merges ----------------------------------------------------------------------------------

TEST(ParquetMerge, UnionOfColumnsWithMissingValuesAndWidenedIntegers) {
    testing::TempDir dir;
    fs::create_directories(dir / "in");
    // The two files share y alone. x has to widen from whole numbers to reals because b.parquet
    // has no value for it, t gets a null in the last row, and z gets nulls in the first two.
    write_table(
        dir / "in/a.parquet",
        {{"x", int64s({1, 2})}, {"y", Array::from_doubles({0.5, 1.5})}, {"t", Array::datetimes({T0, T0 + 1000})}});
    write_table(dir / "in/b.parquet", {{"y", Array::from_doubles({2.5})}, {"z", texts({"é"})}});
    std::ostringstream out;
    // Source and destination are the same folder on purpose: the merged file lands beside its
    // inputs, which sets up the second run further down. The file name is built from the folder's
    // name, so "in" gives all_files_in_parquet.parquet.
    const fs::path written = merge_parquet_directory_to_parquet(dir / "in", dir / "in", "*.parquet", false,
                                                                std::nullopt, true, {}, true, out);
    EXPECT_EQ(written, dir / "in/all_files_in_parquet.parquet");
    const std::string a = text_of(dir / "in/a.parquet"), b = text_of(dir / "in/b.parquet");
    const std::string expected_lines = "Source Parquet directory : " + text_of(dir / "in") + "\n" +
                                       "Destination Parquet file : " + text_of(written) + "\n" +
                                       "Files to merge           : 2\n"
                                       "  [1/2] a.parquet (3 variables)\n"
                                       "  [2/2] b.parquet (2 variables)\n"
                                       "Saved combined Parquet file: " +
                                       text_of(written) + "\n";
    EXPECT_EQ(out.str(), expected_lines);
    // Three rows, two from a.parquet and one from b.parquet. The source columns come first, then
    // columns in the order they are first met, so z follows all of a.parquet's.
    const std::vector<Expected> table{
        {"source_name", "VARCHAR", {"a.parquet", "a.parquet", "b.parquet"}},
        {"source_path", "VARCHAR", {a, a, b}},
        {"x", "DOUBLE", {1, 2, "NaN"}},
        {"y", "DOUBLE", {0.5, 1.5, 2.5}},
        {"t", "TIMESTAMP WITH TIME ZONE", {std::to_string(T0), std::to_string(T0 + 1000), nullptr}},
        {"z", "VARCHAR", {nullptr, nullptr, "é"}},
    };
    expect_duckdb_table(written, table);

    // The second run finds its own earlier output in the folder and leaves it out.
    std::ostringstream again;
    // Three files now match *.parquet. If the earlier output were taken as an input, the count
    // would be 3 and the table would grow from three rows to six.
    merge_parquet_directory_to_parquet(dir / "in", dir / "in", "*.parquet", false, std::nullopt, true, {}, true, again);
    EXPECT_NE(again.str().find("Files to merge           : 2\n"), std::string::npos) << again.str();
    expect_duckdb_table(written, table);
}

// Both files have the same names and types, so no column needs widening: n stays BIGINT here,
// whereas the union above turns x into DOUBLE.
TEST(ParquetMerge, AgreeingFilesAreStreamedOneRowGroupEachKeepingTheirTypes) {
    testing::TempDir dir;
    fs::create_directories(dir / "in");
    // Only the second file has a missing text and a missing time: the stream must allow them.
    write_table(dir / "in/a.parquet",
                {{"n", int64s({1, 2})}, {"s", texts({"p", "q"})}, {"t", Array::datetimes({T0, T0 + 2000})}});
    write_table(dir / "in/b.parquet",
                {{"n", int64s({3})}, {"s", texts({std::nullopt})}, {"t", Array::datetimes({NOT_A_TIME})}});
    std::ostringstream out;
    const fs::path written = merge_parquet_directory_to_parquet(dir / "in", dir / "merged.parquet", "*.parquet", false,
                                                                std::nullopt, false, {}, false, out);
    // A stream is passed but messages are switched off, so nothing may reach it.
    EXPECT_EQ(out.str(), "");
    expect_duckdb_table(written,
                        {{"n", "BIGINT", {"1", "2", "3"}},
                         {"s", "VARCHAR", {"p", "q", nullptr}},
                         {"t", "TIMESTAMP WITH TIME ZONE", {std::to_string(T0), std::to_string(T0 + 2000), nullptr}}});
    if (duckdb_available()) {
        // Two inputs give two row groups, which tells a streamed merge from a stacked one; a
        // stacked table comes out as a single group.
        EXPECT_EQ(duckdb_read(written).at("row_groups"), 2);
    }
    // Reading back with the library's own reader checks the exact array type as well as the
    // values, and it still runs where DuckDB is absent.
    const ParquetDataFile back = read_parquet_file(written, std::nullopt, std::nullopt, false);
    EXPECT_EQ(back.variables.at("n"), int64s({1, 2, 3}));
}

TEST(ParquetMerge, ManyStreamedFilesKeepInputOrder) {
    testing::TempDir dir;
    fs::create_directories(dir / "in");
    constexpr int FILES = 11;  // more than the files encoded at once
    json ids = json::array(), names = json::array();
    for (int f = 0; f < FILES; ++f) {
        // Two digits make name order equal number order: p02 sorts before p10, whereas p2 would
        // sort after it and the expected rows would be in the wrong order.
        const std::string name = "p" + std::to_string(f / 10) + std::to_string(f % 10) + ".parquet";
        // File f has 100 + f rows, so the row groups differ in size and a swapped or cut group
        // shows up in the values.
        std::vector<std::int64_t> v(100 + f);
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Each file has its own range of ids: row 5 of file 3 is 3005. With at most 110 rows
            // per file the ranges cannot overlap, so an id tells both its file and its row.
            v[i] = f * 1000 + static_cast<std::int64_t>(i);
            ids.push_back(std::to_string(v[i]));
            names.push_back(name);
        }
        // The ids and names were recorded in the loop above because v is moved away here.
        write_table(dir / "in" / name, {{"id", int64s(std::move(v))}});
    }
    const fs::path written = merge_parquet_directory_to_parquet(dir / "in", dir / "m.parquet", "*.parquet", false,
                                                                std::nullopt, true, {}, false);
    // The merge above has already run, so a failure in it is still reported without DuckDB. Unlike
    // the skip inside expect_duckdb_table, this one ends the test.
    if (!duckdb_available()) GTEST_SKIP() << "DuckDB is not installed (run scripts/install-duckdb)";
    const json got = duckdb_read(written);
    EXPECT_EQ(got.at("row_groups"), FILES);
    EXPECT_EQ(got.at("columns").at("id").at("values"), ids);
    EXPECT_EQ(got.at("columns").at("source_name").at("values"), names);
}

TEST(ParquetMerge, FilesThatStopFittingPartWayAreStackedInstead) {
    // DuckDB's files of whole numbers, one with a missing entry: the footers agree, so the merge
    // starts streaming, but that file reads as reals, so the merge must stack every file instead.
    const struct {
        // Position of the file with the missing entry among the four. At 2 the misfit turns up
        // after two files that fit; at 0 it is the very first file, and the ones after it are the
        // whole-number files.
        std::size_t gap_at;
        json values;
    } cases[] = {
        {2, {1, 2, 1, 2, 40, "NaN", 1, 2}},
        {0, {40, "NaN", 1, 2, 1, 2, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap_at);
        testing::TempDir dir;
        fs::create_directories(dir / "in");
        // int_whole.parquet holds 1 and 2, int_gap.parquet holds 40 and a missing entry. With the
        // gap at 2 the rows are therefore 1, 2, 1, 2, 40, NaN, 1, 2.
        for (std::size_t f = 0; f < 4; ++f)
            fs::copy_file(testing::parquet_fixture(f == c.gap_at ? "int_gap.parquet" : "int_whole.parquet"),
                          dir / "in" / ("p" + std::to_string(f) + ".parquet"));
        const fs::path written = merge_parquet_directory_to_parquet(dir / "in", dir / "out/m.parquet", "*.parquet",
                                                                    false, std::nullopt, false, {}, false);
        // The abandoned stream must leave no partial or temporary file beside the finished output.
        EXPECT_EQ(testing::folder_names(dir / "out"), std::vector<std::string>{"m.parquet"});
        expect_duckdb_table(written, {{"k", "DOUBLE", c.values}});
        if (duckdb_available()) {
            EXPECT_EQ(duckdb_read(written).at("row_groups"), 1);  // one stacked table, not a group per file
        }
    }
}

// encode reports a block that does not match the layout by returning null, so a caller can choose
// another way to write; add throws for the same mismatch. Both the type and the name of a column
// count.
TEST(ParquetTableWriter, ABlockOfOtherColumnsIsRefusedAndNothingIsLeft) {
    testing::TempDir dir;
    VectorMap layout, other_type, other_name;
    layout.insert_or_assign("x", int64s({1}));
    other_type.insert_or_assign("x", Array::from_doubles({1.0}));
    other_name.insert_or_assign("y", int64s({1}));
    {
        // The inner scope makes the writer's destructor run before the folder is inspected.
        ParquetTableWriter writer(dir / "t.parquet", layout);
        // The layout is an ordinary table, so it can serve as a matching block too.
        EXPECT_NE(writer.encode(layout), nullptr);
        EXPECT_EQ(writer.encode(other_type), nullptr);
        EXPECT_EQ(writer.encode(other_name), nullptr);
        EXPECT_THROW(writer.add(other_type), Error);
    }  // never committed
    // Neither the target nor a temporary file may remain once an uncommitted writer is gone.
    EXPECT_TRUE(testing::folder_names(dir.path()).empty());
}

// Neither column exists in both files, so each has rows without a value. Integers and booleans
// have no NaN, so both become DOUBLE, and true is stored as 1.
TEST(ParquetMerge, AnIntegerColumnThatGainsMissingValuesBecomesReal) {
    testing::TempDir dir;
    write_table(dir / "a.parquet", {{"k", Array::from_vector(DType::Int16, std::vector<std::int16_t>{7, -7})}});
    write_table(dir / "b.parquet", {{"other", Array::from_vector(DType::Bool, std::vector<std::uint8_t>{1})}});
    const fs::path written =
        write_parquet_files_to_parquet({dir / "a.parquet", dir / "b.parquet"}, dir / "out", std::nullopt, false);
    // A destination without an extension gets .parquet added here and is not taken for a folder.
    EXPECT_EQ(written, dir / "out.parquet");
    expect_duckdb_table(written, {{"k", "DOUBLE", {7, -7, "NaN"}}, {"other", "DOUBLE", {"NaN", "NaN", 1}}});
}

// The input already has a source_name column. The merge's own column takes the _merge_ prefix and
// the user's data keeps its name; source_path has no clash and stays as it is.
TEST(ParquetMerge, SourceColumnNamesGiveWayToTheTablesOwn) {
    testing::TempDir dir;
    write_table(dir / "a.parquet", {{"source_name", texts({"mine"})}});
    const fs::path written = write_parquet_files_to_parquet({dir / "a.parquet"}, dir / "m.pq");
    expect_duckdb_table(written, {{"_merge_source_name", "VARCHAR", {"a.parquet"}},
                                  {"source_path", "VARCHAR", {text_of(dir / "a.parquet")}},
                                  {"source_name", "VARCHAR", {"mine"}}});
}

TEST(ParquetMerge, MessagesAndNothingWrittenOnFailure) {
    testing::TempDir dir;
    fs::create_directories(dir / "in");
    write_table(dir / "in/a.parquet", {{"x", int64s({1})}, {"y", int64s({2})}});
    write_table(dir / "in/b.parquet", {{"y", int64s({3})}, {"z", int64s({4})}});
    // The order matters for the first case: a.parquet has column x and passes, so the message must
    // name the second file and list what that one offers.
    const std::vector<fs::path> both{dir / "in/a.parquet", dir / "in/b.parquet"};
    const std::vector<std::string> x{"x"};
    // Each case pairs a call with its exact message. The lambdas capture the local paths by
    // reference, so they have to run inside this test.
    const struct {
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {[&] { write_parquet_files_to_parquet(both, dir / "o.parquet", x); },
         "Requested columns not in b.parquet: ['x']. Available: ['y', 'z']"},
        {[&] { write_parquet_files_to_parquet({}, dir / "o.parquet"); }, "No Parquet files to write (empty list)."},
        {[&] { write_parquet_files_to_parquet({dir / "in/c.parquet"}, dir / "o.parquet"); },
         "Path not found: " + text_of(dir / "in/c.parquet")},
        {[&] { write_parquet_files_to_parquet({dir / "in"}, dir / "o.parquet"); },
         "Parquet file not found: " + text_of(dir / "in")},
        {[&] {
             // The source is a file where a folder is expected. In the case after this one the
             // folder exists, but *.pq matches neither .parquet file in it.
             merge_parquet_directory_to_parquet(dir / "in/a.parquet", dir.path(), "*.parquet", false, {}, true, {},
                                                false);
         },
         "source_directory must be a directory: " + text_of(dir / "in/a.parquet")},
        {[&] { merge_parquet_directory_to_parquet(dir / "in", dir.path(), "*.pq", false, {}, true, {}, false); },
         "No Parquet files matching '*.pq' under " + text_of(dir / "in")},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            // A non-fatal failure, so one call that wrongly succeeds does not hide the results of
            // the remaining cases.
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The first case fails on its second input, so this also shows that a run which got past one
    // good file leaves no output.
    EXPECT_FALSE(fs::exists(dir / "o.parquet"));
    EXPECT_EQ(testing::folder_names(dir / "in"), (std::vector<std::string>{"a.parquet", "b.parquet"}));
}

TEST(ParquetMerge, NoOverwriteRefusesBeforeWriting) {
    testing::TempDir dir;
    write_table(dir / "a.parquet", {{"x", int64s({1})}});
    // The old content is not Parquet at all: the refusal depends on the file existing, not on what
    // it holds.
    const fs::path existing = dir.write("o.parquet", "old bytes");
    try {
        // The last argument turns overwriting off; with default options an existing output is
        // replaced, as the second run of the union test shows.
        write_parquet_files_to_parquet({dir / "a.parquet"}, existing, std::nullopt, true, {false});
        ADD_FAILURE() << "an existing output was replaced";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Output already exists: " + text_of(existing));
    }
    EXPECT_TRUE(testing::holds(existing, "old bytes"));
}

// ---- CSV -----------------------------------------------------------------------------------

TEST(CsvToParquet, TextsStayTextsAndNumbersKeepTheirTypes) {
    testing::TempDir dir;
    // Four lines: one comment, one header and two samples. The times look like dates but must stay
    // text, n holds whole numbers and becomes BIGINT, and v has fractions and becomes DOUBLE.
    const fs::path csv = dir.write("log.csv",
                                   "# rig 4\nwhen,n,v,label\n"
                                   "2024-01-02T03:04:05,1,0.5,alpha\n"
                                   "2024-01-02T03:04:06,2,1.5,beta é\n");
    std::ostringstream out;
    const fs::path written = convert_csv_file_to_parquet(csv, dir / "out.txt", {}, {}, true, false, out);
    EXPECT_EQ(written, dir / "out.txt/log.parquet");  // any other extension names a folder
    // The comment and header lines are reported separately, so the sample count is 2 and not 4.
    EXPECT_EQ(out.str(), "Source CSV file           : " + text_of(csv) + "\n" +
                             "Destination Parquet file  : " + text_of(written) + "\n" +
                             "  variables : 4\n  samples   : 2\n  has_header: True\n"
                             "  header    : ['when', 'n', 'v', 'label']\n  comments  : 1 leading line(s)\n");
    expect_duckdb_table(written, {{"when", "VARCHAR", {"2024-01-02T03:04:05", "2024-01-02T03:04:06"}},
                                  {"n", "BIGINT", {"1", "2"}},
                                  {"v", "DOUBLE", {0.5, 1.5}},
                                  {"label", "VARCHAR", {"alpha", "beta é"}}});
}

TEST(ParquetDestinations, ParquetPathsInAnyCaseAreFilesAnythingElseAFolder) {
    testing::TempDir dir;
    // The extension is matched without regard to case, but the path is handed back as written. The
    // source need not exist, since its stem is all that is used.
    EXPECT_EQ(_resolve_parquet_destination("a/rec.sig", dir / "out.PQ"), dir / "out.PQ");
    EXPECT_EQ(_resolve_parquet_destination("a/rec.sig", dir / "sub/x.Parquet"), dir / "sub/x.Parquet");
    // Resolving has a side effect: it creates the parent folder of a file destination, or the
    // folder itself when the destination is one, as with out.txt below.
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    // "a/rec.sig" gives the stem rec, hence rec.parquet inside the folder.
    EXPECT_EQ(_resolve_parquet_destination("a/rec.sig", dir / "out.txt"), dir / "out.txt/rec.parquet");
    EXPECT_TRUE(fs::is_directory(dir / "out.txt"));
}

// ---- raw signals ---------------------------------------------------------------------------

TEST(RawSignalToParquet, SamplesUnderTheStemThenRateAndPeriodAndDuration) {
    testing::TempDir dir;
    const std::int16_t samples[] = {1, -2, 300};
    // The view carries its length, 6 bytes for three samples. A plain C string would stop at the
    // first zero byte, which the sample 1 already contains.
    const fs::path sig = dir.write("rec.sig", std::string_view(reinterpret_cast<const char*>(samples), sizeof samples));
    std::ostringstream out;
    const fs::path written = convert_raw_signal_file_to_parquet(sig, dir.path(), 4.0, std::string("int16"),
                                                                std::nullopt, {}, true, false, out);
    EXPECT_EQ(out.str(), "Source raw signal file    : " + text_of(sig) +
                             "\nDestination Parquet file  : " + text_of(written) +
                             "\n  dtype     : int16\n  samples   : 3\n  fs        : 4.0 Hz\n  dt        : 0.25 s\n"
                             "  T         : 0.75 s\n");
    // At 4 Hz dt is 1 / 4 = 0.25, and T is 3 samples times 0.25 = 0.75, not the 0.5 between first
    // and last sample. The three single values are repeated on each row, because all columns of a
    // table need the same length.
    expect_duckdb_table(written, {{"rec", "SMALLINT", {"1", "-2", "300"}},
                                  {"fs", "DOUBLE", {4, 4, 4}},
                                  {"dt", "DOUBLE", {0.25, 0.25, 0.25}},
                                  {"T", "DOUBLE", {0.75, 0.75, 0.75}}});
}

// ---- MAT -----------------------------------------------------------------------------------

Array column_major(std::size_t rows, std::size_t cols, double scale) {
    // Entry (i, j) is scale * i + j, stored row after row. With 4 rows, 2 columns and scale 10 the
    // first column reads 0, 10, 20, 30 and the second 1, 11, 21, 31, so a mix-up of rows and
    // columns is visible in the values.
    std::vector<double> v(rows * cols);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j)
            v[i * cols + j] = scale * static_cast<double>(i) + static_cast<double>(j);
    return Array::from_doubles(std::move(v), Shape{rows, cols});
}

// Makes a MatFile in memory, so the table builder can be tested without a file on disk; the path
// serves for the messages.
MatFile mat_file(const fs::path& path, std::initializer_list<std::pair<std::string, Value>> variables) {
    MatFile m;
    m.path = path;
    m.format = "classic";
    for (const auto& [name, value] : variables) m.variables.insert_or_assign(name, value);
    return m;
}

TEST(MatToParquet, ScalarVectorAndSplitMatrixInVariableOrderStructLeftOut) {
    testing::TempDir dir;
    // Written with our MAT writer and read back: the path through the reader, not just the table.
    {
        const mat::MatioMessages hook;
        convert::MatVariables v;
        // t sets the row count to 4. x has two columns and is split into x_0 and x_1, while fs and
        // the 1 by 1 array n are repeated to fill four rows. The struct and the three-dimensional
        // cube have no column form.
        v.insert_or_assign("t", Value(column_major(4, 1, 0.5)));
        v.insert_or_assign("x", Value(column_major(4, 2, 10)));
        v.insert_or_assign("fs", Value(1000.0));
        v.insert_or_assign("n", Value(Array::from_vector(DType::Int32, std::vector<std::int32_t>{7}, Shape{1, 1})));
        v.insert_or_assign("info", Value(Struct{{"a", Value(1.0)}}));
        v.insert_or_assign("cube", Value(Array::from_doubles(std::vector<double>(24, 1.0), Shape{2, 3, 4})));
        // This block ends before the conversion opens rec.mat, so the output object is gone by
        // then.
        OutputFile out(dir / "rec.mat");
        convert::write_mat_variables(out, v, true);
    }
    std::ostringstream out;
    const fs::path written = convert_mat_file_to_parquet(dir / "rec.mat", dir / "o.parquet", {}, true, false, out);
    // The message counts and lists all six variables found in the file, including info and cube,
    // which the table then leaves out.
    EXPECT_EQ(out.str(),
              "Source MATLAB file        : " + text_of(dir / "rec.mat") + "\n" +
                  "Destination Parquet file  : " + text_of(written) + "\n" +
                  "  format    : classic\n  variables : 6\n  names     : ['t', 'x', 'fs', 'n', 'info', 'cube']\n");
    expect_duckdb_table(written, {{"t", "DOUBLE", {0, 0.5, 1, 1.5}},
                                  {"x_0", "DOUBLE", {0, 10, 20, 30}},
                                  {"x_1", "DOUBLE", {1, 11, 21, 31}},
                                  {"fs", "DOUBLE", {1000, 1000, 1000, 1000}},
                                  {"n", "BIGINT", {"7", "7", "7", "7"}}});
}

TEST(MatToParquet, TablesAndMessages) {
    const fs::path p = "d/m.mat";
    // With nothing but scalars there is no array to set the length, so the table has one row.
    EXPECT_EQ(_mat_to_dataframe(mat_file(p, {{"a", Value(2.0)}, {"b", Value(true)}})).at("a").size(), 1u);
    // Three ways to have no table: no variables at all, variables of which none can become a
    // column, and columns of 1000 and 500 rows. The messages list names in variable order.
    const struct {
        MatFile file;
        std::string message;
    } cases[] = {
        {mat_file(p, {}), "No variables to write from d/m.mat"},
        {mat_file(p, {{"info", Value(Struct{})}, {"name", Value("text")}, {"c", Value(List{Value(1.0), Value("x")})}}),
         "No Parquet-compatible variables in d/m.mat. Skipped: ['info', 'name', 'c']"},
        {mat_file(p, {{"t", Value(column_major(1000, 1, 1))}, {"x", Value(column_major(500, 1, 1))}}),
         "MATLAB arrays have unequal lengths in d/m.mat: {'t': 1000, 'x': 500}. Parquet requires equal-length "
         "columns."},
    };
    for (const auto& c : cases) {
        try {
            _mat_to_dataframe(c.file);
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(MatToParquet, ArrayToColumnsMessages) {
    try {
        // The dimension of length 1 is dropped before the check, so the message shows (2, 3, 4).
        // Three dimensions remain, which is still one too many for columns.
        _mat_array_to_columns("cube", Value(Array::from_doubles(std::vector<double>(24), Shape{2, 1, 3, 4})));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot store MATLAB variable 'cube' with shape (2, 3, 4) in a Parquet table "
                  "(use 1-D / 2-D arrays or scalars).");
    }
    try {
        // A list is refused even when its one element is a number, and the message gives its type
        // as object.
        _mat_array_to_columns("c", Value(List{Value(1.0)}));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot store non-numeric MATLAB variable 'c' (dtype=object) in Parquet.");
    }
    // Scalar here means one number: a plain integer and a 1 by 1 array both qualify. A 2 by 1
    // array has two, and a text does not count although it is a single value.
    EXPECT_TRUE(_mat_value_is_scalar(Value(std::int64_t{3})));
    EXPECT_TRUE(_mat_value_is_scalar(Value(column_major(1, 1, 1))));
    EXPECT_FALSE(_mat_value_is_scalar(Value(column_major(2, 1, 1))));
    EXPECT_FALSE(_mat_value_is_scalar(Value("x")));
}

TEST(MatFolderToParquet, KeepTreeKeepsSubfoldersWithoutItEqualStemsCollide) {
    testing::TempDir dir;
    fs::create_directories(dir / "in/sub");
    {
        const mat::MatioMessages hook;
        // Both files have the stem a, so their outputs can coexist only if the subfolder is kept.
        for (const char* name : {"in/a.mat", "in/sub/a.mat"}) {
            convert::MatVariables v;
            v.insert_or_assign("v", Value(column_major(2, 1, 1)));
            OutputFile out(dir / name);
            convert::write_mat_variables(out, v, false);
        }
    }
    std::ostringstream out;
    FolderRun run;
    run.out = &out;
    convert_mat_directory_to_parquet(dir / "in", dir / "tree", "*.mat", true, true, {}, run);
    EXPECT_TRUE(fs::exists(dir / "tree/sub/a.parquet"));
    // Comparing just the part before the first progress line pins the heading exactly and leaves
    // the per-file lines to the next check.
    EXPECT_EQ(out.str().substr(0, out.str().find("  [1/2]")),
              "Source MATLAB directory     : " + text_of(dir / "in") + "\n" +
                  "Destination Parquet directory: " + text_of(dir / "tree") + "\n" +
                  "Files to convert            : 2\nrecursive / keep_tree       : True / True\n");
    EXPECT_NE(out.str().find("  [2/2] sub/a.mat -> sub/a.parquet (1 vars, format=classic)\n"), std::string::npos)
        << out.str();

    std::ostringstream flat;
    run.out = &flat;
    // With this set, a file that fails is reported and counted in skipped, and the run goes on
    // instead of throwing.
    run.skip_invalid = true;
    std::size_t skipped = 0;
    run.skipped = &skipped;
    // Without the tree both inputs map to flat/a.parquet. Overwriting is off, so in/a.mat is
    // converted first and in/sub/a.mat is then refused because that output exists.
    convert_mat_directory_to_parquet(dir / "in", dir / "flat", "*.mat", true, false, {false}, run);
    EXPECT_EQ(skipped, 1u);
    EXPECT_NE(flat.str().find("  [2/2] SKIP sub/a.mat (FileExistsError: Output already exists: " +
                              text_of(dir / "flat/a.parquet") + ")\n"),
              std::string::npos)
        << flat.str();
    EXPECT_NE(flat.str().find("Skipped 1 invalid .mat file(s).\n"), std::string::npos);
}

// ---- HDF5 ----------------------------------------------------------------------------------

TEST(Hdf5ToParquet, Messages) {
    testing::TempDir dir;
    const fs::path txt = dir.write("t.txt", "x");
    // A folder named like an HDF5 file passes the extension check, so it reaches the later check
    // that the path is a file.
    fs::create_directories(dir / "folder.h5");
    // Built in memory: the length check belongs to the writer and needs no HDF5 file.
    ParquetDataFile unequal;
    unequal.path = "d/t.h5";
    unequal.variables.insert_or_assign("t", Array::from_doubles(std::vector<double>(3)));
    unequal.variables.insert_or_assign("x", Array::from_doubles(std::vector<double>(2)));
    unequal.variable_names = {"t", "x"};
    ParquetDataFile empty;
    empty.path = "d/e.h5";
    // Two cases test the extension, one the missing file, and two the table itself. The text file
    // is reused to show that the MAT conversion checks its extension as well.
    const struct {
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {[&] { convert_hdf5_file_to_parquet(txt, dir.path(), std::nullopt, {}, false); },
         "Expected an HDF5 file (.h5/.hdf5), got: " + text_of(txt)},
        {[&] { convert_hdf5_file_to_parquet(dir / "folder.h5", dir.path(), std::nullopt, {}, false); },
         "HDF5 file not found: " + text_of(dir / "folder.h5")},
        {[&] { write_hdf5_to_parquet(unequal, dir / "u.parquet"); },
         "Variables have unequal lengths in d/t.h5: {'t': 3, 'x': 2}. Parquet requires equal-length columns."},
        {[&] { write_hdf5_to_parquet(empty, dir / "e.parquet"); }, "No variables to write from d/e.h5"},
        {[&] { convert_mat_file_to_parquet(txt, dir.path(), {}, false); },
         "Expected a .mat file, got: " + text_of(txt)},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << "no failure for: " << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Several cases used this folder as their destination, so finding just the two inputs shows
    // that no output was started.
    EXPECT_EQ(testing::folder_names(dir.path()), (std::vector<std::string>{"folder.h5", "t.txt"}));
}

// ---- the tool ------------------------------------------------------------------------------

int run_tool(const std::string& args) {
    // The command line goes through the shell without quoting, so paths in args must not contain
    // spaces. Output is discarded, and callers see the exit status alone.
    return WEXITSTATUS(std::system((std::string(KALDEX_CLI_PATH) + " " + args + " >/dev/null 2>&1").c_str()));
}

TEST(ParquetTool, ConvertsAFolderThenMergesItsOutputs) {
    testing::TempDir dir;
    fs::create_directories(dir / "csv");
    dir.write("csv/a.csv", "k,v\n1,0.5\n");
    dir.write("csv/b.csv", "k,v\n2,1.5\n3,2.5\n");
    const std::string csv = text_of(dir / "csv"), out = text_of(dir / "pq");
    // Fatal, because the merge that follows needs these outputs.
    ASSERT_EQ(run_tool("convert --to parquet " + csv + " -o " + out), 0);
    // all.parquet is placed outside the pq folder, so the next merge of that folder cannot pick it
    // up. Leaving out the source columns keeps the table to k and v.
    ASSERT_EQ(run_tool("merge --to parquet " + out + " --no-source-columns -o " + text_of(dir / "all.parquet")), 0);
    expect_duckdb_table(dir / "all.parquet", {{"k", "BIGINT", {"1", "2", "3"}}, {"v", "DOUBLE", {0.5, 1.5, 2.5}}});
    // --no-overwrite refuses with status 1 and leaves the earlier output.
    EXPECT_EQ(run_tool("merge --to parquet " + out + " --no-overwrite -o " + text_of(dir / "all.parquet")), 1);
    expect_duckdb_table(dir / "all.parquet", {{"k", "BIGINT", {"1", "2", "3"}}, {"v", "DOUBLE", {0.5, 1.5, 2.5}}});
    // Asking for a layout on a Parquet merge exits with 2, so a script can tell it from the status
    // 1 of a refused overwrite.
    EXPECT_EQ(run_tool("merge --to parquet " + out + " --layout nested"), 2);
}

}  // namespace
}  // namespace kaldex
