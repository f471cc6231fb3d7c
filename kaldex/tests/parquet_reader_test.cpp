// The Parquet reader on files written by DuckDB: every value of every column, the column rule,
// declared pandas indexes, column selection and the store.
#include <algorithm>

#include <gtest/gtest.h>

#include "kaldex/errors.h"
#include "kaldex/parquet.h"
#include "kaldex/store.h"
#include "parquet_expected.h"

namespace kaldex {
namespace {

using testing::expect_column;
using testing::expected_table;
using testing::parquet_expected;
using testing::parquet_fixture;

// The parameter is a fixture's file name without its extension; the same name is the key under
// "files" in the expected document.
class ParquetFixtureFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ParquetFixtureFile, EveryValueMatchesDuckDB) {
    const std::string file = GetParam();
    const ParquetDataFile record =
        read_parquet_file(parquet_fixture(file + ".parquet"), std::nullopt, std::nullopt, false);
    const auto& table = expected_table(file);
    // Equal counts catch a column that should not be there, and the lookup of each expected name
    // in the loop catches one that is absent. Together they make the two sets of names match.
    ASSERT_EQ(record.variable_names.size(), table.size());
    for (const auto& [name, column] : table.items()) {
        ASSERT_TRUE(record.variables.contains(name)) << name;
        // File and column name go into the trace, so a failing cell can be found among all the
        // fixtures.
        expect_column(record.variables.at(name), column, file + "." + name);
    }
}

std::vector<std::string> value_fixtures() {
    std::vector<std::string> out;
    for (const auto& [file, table] : parquet_expected().at("files").items()) {
        // The pandas files are left out because their index columns may be renamed or dropped on
        // reading, so their names need not match the expected table one for one.
        // ParquetPandasIndex covers them.
        if (!file.starts_with("pandas_")) out.push_back(file);
    }
    return out;
}

// The fixture name becomes the end of the test name, so it may hold only letters, digits and
// underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(ParquetDuckDB, ParquetFixtureFile, ::testing::ValuesIn(value_fixtures()),
                         [](const auto& p) { return p.param; });

TEST(ParquetColumnRule, WidthsAndTypesFollowTheRule) {
    const ParquetDataFile r = read_parquet_file(parquet_fixture("types.parquet"), std::nullopt, std::nullopt, false);
    // Integers without missing entries keep their width and sign. With missing entries, as in
    // i32_missing, they become Float64, which has NaN to mark the gaps. Narrower floats are
    // widened to Float64, and texts are held as objects.
    const std::vector<std::pair<std::string, DType>> cases = {
        {"i8", DType::Int8},      {"i16", DType::Int16},   {"i32", DType::Int32},
        {"i64", DType::Int64},    {"u8", DType::UInt8},    {"u16", DType::UInt16},
        {"u32", DType::UInt32},   {"u64", DType::UInt64},  {"i32_missing", DType::Float64},
        {"b", DType::Float64},    {"f32", DType::Float64}, {"f64", DType::Float64},
        {"dec9", DType::Float64}, {"ts", DType::DateTime}, {"tz", DType::DateTime},
        {"s", DType::Object},     {"d", DType::Object},    {"u", DType::Object},
    };
    for (const auto& [name, dtype] : cases) EXPECT_EQ(r.get(name).dtype(), dtype) << name;
    // The metadata records the element type of the stored column, not of the vector made from it:
    // f32 is "float32" here although its vector is Float64, and i32_missing stays "int32".
    const Struct& dtypes = r.meta.at("dtypes").as_struct();
    EXPECT_EQ(dtypes.at("f32").as_text(), "float32");
    EXPECT_EQ(dtypes.at("i32_missing").as_text(), "int32");
    EXPECT_EQ(dtypes.at("ts").as_text(), "datetime64[ns]");
    EXPECT_EQ(dtypes.at("s").as_text(), "object");
    EXPECT_EQ(r.meta.at("n_rows").as_int(), 50);
    EXPECT_EQ(r.meta.at("n_columns").as_int(), static_cast<std::int64_t>(r.variable_names.size()));
}

TEST(ParquetColumnRule, WideDeltaIntegersKeepTheirWidths) {
    // Their values are checked with every fixture; here, that the file still holds what it was
    // made for: 32-bit columns encoded as deltas.
    const ParquetFileInfo info = describe_parquet_file(parquet_fixture("delta_wide_v2.parquet"));
    ASSERT_EQ(info.columns.size(), 2u);
    for (const ParquetColumnInfo& c : info.columns) {
        // Both columns share this physical type, the unsigned one too. Parquet marks signedness in
        // the logical type, which is why the element types are checked separately below.
        EXPECT_EQ(c.physical_type, "INT32") << c.path;
        // Searches the list instead of comparing it whole, because a column chunk may name further
        // encodings.
        EXPECT_NE(std::find(c.encodings.begin(), c.encodings.end(), "DELTA_BINARY_PACKED"), c.encodings.end())
            << c.path;
    }
    const ParquetDataFile r =
        read_parquet_file(parquet_fixture("delta_wide_v2.parquet"), std::nullopt, std::nullopt, false);
    EXPECT_EQ(r.get("i32").dtype(), DType::Int32);
    EXPECT_EQ(r.get("u32").dtype(), DType::UInt32);
}

// One pandas file and the variable names it must give, in order. The order is part of the check,
// since the lists are compared whole.
struct IndexCase {
    std::string file;
    std::vector<std::string> names;
    // Lets googletest print a failing parameter as its file name instead of as raw bytes.
    friend void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.file; }
};

class ParquetPandasIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ParquetPandasIndex, DeclaredIndexesAreKeptOrDropped) {
    const auto& c = GetParam();
    const auto path = parquet_fixture(c.file + ".parquet");
    // Listing the names and reading the file must agree, so both are held against the same list.
    EXPECT_EQ(list_parquet_variables(path), c.names);
    const ParquetDataFile r = read_parquet_file(path, std::nullopt, std::nullopt, false);
    EXPECT_EQ(r.variable_names, c.names);
    const auto& table = expected_table(c.file);
    expect_column(r.get("v"), table.at("v"), c.file);
    // Looks only at the first name, so this check runs for the two files where "timestamp" leads.
    // In pandas_timestamp_taken "v" comes first, and only the names and "v" are compared.
    if (c.names.front() == "timestamp") {
        // pandas stores an index without a name as "__index_level_0__". The reader gives it back
        // as "timestamp", while the expected table keeps the stored name, so the lookup has to
        // choose between the two.
        const std::string stored = table.contains("timestamp") ? "timestamp" : "__index_level_0__";
        expect_column(r.get("timestamp"), table.at(stored), c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(ParquetFiles, ParquetPandasIndex,
                         ::testing::Values(IndexCase{"pandas_named_timestamp", {"timestamp", "v"}},
                                           IndexCase{"pandas_unnamed_timestamp", {"timestamp", "v"}},
                                           IndexCase{"pandas_range", {"v"}}, IndexCase{"pandas_unnamed_int", {"v"}},
                                           IndexCase{"pandas_named_range", {"step", "v"}},
                                           IndexCase{"pandas_timestamp_taken", {"v", "timestamp"}}),
                         [](const auto& p) { return p.param.file; });

TEST(ParquetPandasIndex, NamedRangeIndexCountsFromItsStart) {
    const ParquetDataFile r =
        read_parquet_file(parquet_fixture("pandas_named_range.parquet"), std::nullopt, std::nullopt, false);
    // pandas describes a range index by start, stop and step in the file's metadata instead of
    // storing a column, so the reader has to compute the values. Here it counts from 10 in steps
    // of 2: the fifth row is 10 + 4 * 2 = 18.
    const auto steps = r.get("step").values<std::int64_t>();
    EXPECT_EQ(std::vector<std::int64_t>(steps.begin(), steps.end()), (std::vector<std::int64_t>{10, 12, 14, 16, 18}));
}

TEST(ParquetColumns, RequestedColumnsComeInRequestedOrder) {
    const ParquetDataFile r =
        read_parquet_file(parquet_fixture("types.parquet"), std::vector<std::string>{"s", "b"}, std::nullopt, false);
    // Both the list of names and the map's own key order follow the request, and n_columns counts
    // the columns read, not those in the file.
    EXPECT_EQ(r.variable_names, (std::vector<std::string>{"s", "b"}));
    EXPECT_EQ(r.variables.keys(), (std::vector<std::string>{"s", "b"}));
    EXPECT_EQ(r.meta.at("n_columns").as_int(), 2);
}

TEST(ParquetColumns, MissingColumnsAreListedWithAllColumns) {
    try {
        // "v" exists and so must not appear among the missing names. The key and the last argument
        // are left at their defaults, which matters for the store check at the end.
        read_parquet_file(parquet_fixture("pandas_named_timestamp.parquet"), std::vector<std::string>{"v", "w", "x"});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Requested columns not in file: ['w', 'x']. Available: ['timestamp', 'v']");
        EXPECT_EQ(e.kind(), ErrorKind::Key);
    }
    // With these defaults a successful read registers the file under its stem, as ParquetStore
    // shows. A failed one must leave no such entry.
    EXPECT_TRUE(DATA_VECTORS().empty() || !DATA_VECTORS().contains("pandas_named_timestamp"));
}

TEST(ParquetStore, RegistersUnderStemOrKeyAndReplaces) {
    // The store is shared by the whole process, so it is emptied before the test to make the exact
    // key lists hold, and again at the end for the tests that follow.
    clear_data_vectors();
    const auto path = parquet_fixture("pandas_range.parquet");
    read_parquet_file(path);
    read_parquet_file(path, std::nullopt, std::string("mine"));
    // Keys come in the order of registration, not sorted: "pandas_range" stands before "mine".
    EXPECT_EQ(DATA_VECTORS().keys(), (std::vector<std::string>{"pandas_range", "mine"}));
    EXPECT_EQ(get_data_vector("v", std::string("mine")).as_array().size(), 5u);
    // Reading again under a key already in use replaces that entry, so the size stays at two.
    read_parquet_file(path, std::vector<std::string>{"v"}, std::string("mine"));
    EXPECT_EQ(DATA_VECTORS().size(), 2u);
    clear_data_vectors();
}

TEST(ParquetLoad, FolderPatternGivesSortedFiles) {
    const auto records = load_parquet_files(parquet_fixture(""), "codec_*.parquet", false, std::nullopt, false);
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r.path.filename().string());
    // The whole list is compared, so this checks the sorting as well as which files the pattern
    // selects.
    EXPECT_EQ(names,
              (std::vector<std::string>{"codec_brotli.parquet", "codec_gzip.parquet", "codec_lz4.parquet",
                                        "codec_snappy.parquet", "codec_uncompressed.parquet", "codec_zstd.parquet"}));
    try {
        load_parquet_files(parquet_fixture(""), "*.nothing");
        FAIL() << "no error";
    } catch (const Error& e) {
        // The folder in the message ends in a separator, because joining a path with an empty name
        // adds one.
        EXPECT_EQ(std::string(e.what()), "No Parquet files matching '*.nothing' under " + parquet_fixture("").string());
    }
}

TEST(ParquetPaths, MissingPathAndFolderFailClearly) {
    const auto folder = parquet_fixture("");
    EXPECT_THROW(
        {
            try {
                read_parquet_file(folder);
            } catch (const Error& e) {
                // The inner handler checks the text and then throws again, so that EXPECT_THROW
                // still sees the error and its type.
                EXPECT_EQ(std::string(e.what()), "Expected a Parquet file, got a directory: " + folder.string());
                throw;
            }
        },
        Error);
    EXPECT_THROW(list_parquet_variables(folder / "absent.parquet"), Error);
}

}  // namespace
}  // namespace kaldex

namespace kaldex {
namespace {

TEST(ParquetDescribe, ListsLeavesWithTypesCodecsAndEncodings) {
    const ParquetFileInfo info = describe_parquet_file(testing::parquet_fixture("pages_v2_zstd.parquet"));
    EXPECT_EQ(info.rows, 2500);
    EXPECT_EQ(info.row_groups, 2u);
    // Must hold before the fixed positions 2 and 4 are used below.
    ASSERT_EQ(info.columns.size(), 5u);
    const ParquetColumnInfo& label = info.columns[2];
    EXPECT_EQ(label.path, "label");
    EXPECT_EQ(label.physical_type, "BYTE_ARRAY");
    EXPECT_EQ(label.logical_type, "STRING");
    EXPECT_EQ(label.repetition, "OPTIONAL");
    EXPECT_EQ(label.codecs, (std::vector<std::string>{"ZSTD"}));
    EXPECT_NE(std::find(label.encodings.begin(), label.encodings.end(), "RLE_DICTIONARY"), label.encodings.end());
    EXPECT_EQ(info.columns[4].logical_type, "TIMESTAMP(MICROS)");

    const ParquetFileInfo nested = describe_parquet_file(testing::parquet_fixture("nested.parquet"));
    // A leaf is named by its full path through Parquet's list structure. The repetition is that of
    // the leaf itself, so OPTIONAL means that single elements may be missing.
    EXPECT_EQ(nested.columns.front().path, "ints.list.element");
    EXPECT_EQ(nested.columns.front().repetition, "OPTIONAL");
}

}  // namespace
}  // namespace kaldex
