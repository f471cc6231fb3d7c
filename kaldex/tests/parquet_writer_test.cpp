// The Parquet writer: files read back by our reader and by DuckDB, value for value, in every
// codec; the statistics and row groups DuckDB sees; the columns it refuses.
#include <cmath>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>

#include "common/parallel_for.h"
#include "kaldex/errors.h"
#include "kaldex/parquet.h"
#include "output_test_support.h"
#include "parquet_expected.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::duckdb_available;
using testing::duckdb_read;
using testing::parquet_fixture;

// Written with 1000 rows per group, this makes three groups of 1000, 1000 and 500 rows, so the
// last one is shorter.
constexpr std::size_t ROWS = 2500;

/// A table of every writable element type, with missing texts and date-times, a dictionary-sized
/// text column, one whose dictionary holds hundreds of texts, and a unique-text column.
VectorMap sample_table() {
    std::vector<std::uint8_t> b(ROWS);
    std::vector<std::int16_t> i16(ROWS);
    std::vector<std::int32_t> i32(ROWS);
    std::vector<std::int64_t> i64(ROWS), t(ROWS);
    std::vector<float> f32(ROWS);
    std::vector<double> f64(ROWS);
    TextVectorBuilder label, cycle, tag;
    for (std::size_t i = 0; i < ROWS; ++i) {
        const auto k = static_cast<std::int64_t>(i);
        b[i] = i % 3 == 0;
        // Stays within 16 bits: the last row gives 2499 * 13 - 16000 = 16487. The values rise with
        // the row, which makes the minimum and maximum of a row group easy to work out.
        i16[i] = static_cast<std::int16_t>(k * 13 - 16000);
        // Runs from -1000000000 to 999200000, so both signs and most of the 32-bit range are used
        // without overflow.
        i32[i] = static_cast<std::int32_t>(k * 800000 - 1000000000);
        i64[i] = k * 3'000'000'000'000LL - 7;
        f32[i] = static_cast<float>(k) / 7.0f;
        f64[i] = std::sin(static_cast<double>(k)) * 1e6;
        // Microsecond steps: DuckDB reads UTC timestamps at microsecond precision.
        t[i] = i % 11 == 5 ? NOT_A_TIME : 1'600'000'000'000'000'000LL + k * 1'000'001'000LL;
        // Rows with i % 9 == 4 also have i % 3 == 1, so the missing entries replace only some of
        // the "beta" texts. "alpha" and "gamma é" stay in place as the smallest and largest text
        // for the statistics.
        if (i % 9 == 4)
            label.push_absent();
        else
            label.push(i % 3 == 0 ? "alpha" : i % 3 == 1 ? "beta" : "gamma é");
        // 700 different texts, so each group of 1000 rows repeats some of them and a dictionary
        // can save space.
        cycle.push("a text of one cycle, number " + std::to_string(i % 700));
        // 10007 is prime and larger than the row count, so no two rows get the same number and
        // every text is unique. A dictionary would gain nothing here.
        tag.push("tag-" + std::to_string(i * 7919 % 10007));
    }
    VectorMap m;
    m.insert_or_assign("b", Array::from_vector(DType::Bool, std::move(b)));
    m.insert_or_assign("i16", Array::from_vector(DType::Int16, std::move(i16)));
    m.insert_or_assign("i32", Array::from_vector(DType::Int32, std::move(i32)));
    m.insert_or_assign("i64", Array::from_vector(DType::Int64, std::move(i64)));
    m.insert_or_assign("f32", Array::from_vector(DType::Float32, std::move(f32)));
    m.insert_or_assign("f64", Array::from_doubles(std::move(f64)));
    m.insert_or_assign("t", Array::datetimes(std::move(t)));
    m.insert_or_assign("label", label.finish());
    m.insert_or_assign("cycle", cycle.finish());
    m.insert_or_assign("tag", tag.finish());
    return m;
}

/// The table as our reader must give it back (float32 widened, by the column rule).
VectorMap as_read(const VectorMap& table) {
    VectorMap out = table;
    // Widening a float to a double is exact, so the result can be compared for equality without a
    // tolerance.
    out.insert_or_assign("f32", Array::from_doubles(table.at("f32").to_float64()));
    return out;
}

// Takes the table as it was written and uses DuckDB's reading as the expected side, so the writer
// is checked without relying on our own reader.
void expect_duckdb_reads(const std::filesystem::path& path, const VectorMap& table) {
    const nlohmann::json got = duckdb_read(path);
    const auto& columns = got.at("columns");
    ASSERT_EQ(columns.size(), table.size());
    for (const auto& [name, vector] : table) {
        SCOPED_TRACE(name);
        const auto& c = columns.at(name);
        // The widened table is a temporary that lives until the end of this statement, long enough
        // for the call that uses one of its vectors.
        testing::expect_column(as_read(table).at(name), c, path.filename().string() + "." + name);
    }
    EXPECT_EQ(columns.at("i16").at("type"), "SMALLINT");
    EXPECT_EQ(columns.at("f32").at("type"), "FLOAT");
    EXPECT_EQ(columns.at("t").at("type"), "TIMESTAMP WITH TIME ZONE");
    EXPECT_EQ(columns.at("label").at("type"), "VARCHAR");
    EXPECT_EQ(got.at("row_groups"), 3);
    const auto& stats = got.at("stats");
    EXPECT_EQ(stats.at("i16").at("min"), "-16000");
    // These statistics describe the first row group only: row 999 gives 999 * 13 - 16000 = -3013,
    // while the whole column reaches 16487.
    EXPECT_EQ(stats.at("i16").at("max"), std::to_string(999 * 13 - 16000));
    EXPECT_EQ(stats.at("label").at("min"), "alpha");
    EXPECT_EQ(stats.at("label").at("max"), "gamma é");
    // Counted over rows 0 to 999: i % 9 == 4 holds for 4, 13, ..., 994, which is 111 rows. For t,
    // i % 11 == 5 holds for 5, 16, ..., 995, which is 91.
    EXPECT_EQ(stats.at("label").at("nulls"), "111");
    EXPECT_EQ(stats.at("t").at("nulls"), "91");
    EXPECT_EQ(stats.at("label").at("encodings"), "PLAIN, RLE, RLE_DICTIONARY");  // few distinct texts
    // The dictionary itself is stored as PLAIN, so that name appears beside RLE_DICTIONARY. The
    // tag column, with no repeats, must show PLAIN alone.
    EXPECT_EQ(stats.at("cycle").at("encodings"), "PLAIN, RLE_DICTIONARY");
    EXPECT_EQ(stats.at("tag").at("encodings"), "PLAIN");
    // Compares the whole list, so one more entry beside the caller's pair would fail the test too.
    EXPECT_EQ(got.at("key_value"), nlohmann::json::parse(R"([{"key": "origin", "value": "test é"}])"));
}

// The parameter is the codec handed to the writer; an empty optional asks for no compression.
class ParquetWriterCodec : public ::testing::TestWithParam<std::optional<std::string>> {};

TEST_P(ParquetWriterCodec, ReadsBackValueForValue) {
    testing::TempDir dir;
    const auto path = dir / "table.parquet";
    const VectorMap table = sample_table();
    write_parquet_table(path, table, GetParam(), {{"origin", "test é"}}, 1000);

    const ParquetDataFile r = read_parquet_file(path, std::nullopt, std::nullopt, false);
    EXPECT_EQ(r.variable_names, table.keys());
    EXPECT_EQ(r.variables, as_read(table));

    // Our own reader's checks come first, so they count even where DuckDB is absent. The skip
    // returns from the test at this point.
    if (!duckdb_available()) GTEST_SKIP() << "DuckDB is not installed (run scripts/install-duckdb)";
    expect_duckdb_reads(path, table);
}

INSTANTIATE_TEST_SUITE_P(ParquetCodecs, ParquetWriterCodec,
                         ::testing::Values(std::optional<std::string>("snappy"), std::optional<std::string>("gzip"),
                                           std::optional<std::string>("zstd"), std::optional<std::string>("lz4"),
                                           std::optional<std::string>("brotli"), std::optional<std::string>()),
                         [](const auto& p) { return p.param.value_or("uncompressed"); });

TEST(ParquetWriter, NanosecondsNotANumberAndEmptyTablesSurvive) {
    testing::TempDir dir;
    VectorMap m;
    // Single nanoseconds on both sides of the epoch would be lost if times were stored in
    // microseconds.
    m.insert_or_assign("t", Array::datetimes({1, NOT_A_TIME, -1}));
    m.insert_or_assign("x", Array::from_doubles({NAN, -0.0, 1e300}));
    write_parquet_table(dir / "a.parquet", m, std::nullopt);
    // The NaN is part of the comparison, so equality of vectors has to count NaN as equal to NaN
    // here.
    EXPECT_EQ(read_parquet_file(dir / "a.parquet", std::nullopt, std::nullopt, false).variables, m);

    VectorMap empty;
    // A table without rows must still keep its column, so that reading it gives the name and zero
    // samples instead of an error.
    empty.insert_or_assign("x", Array::from_doubles({}));
    write_parquet_table(dir / "e.parquet", empty);
    const auto r = read_parquet_file(dir / "e.parquet", std::nullopt, std::nullopt, false);
    EXPECT_EQ(r.variable_names, (std::vector<std::string>{"x"}));
    EXPECT_EQ(r.n_samples(), 0u);
}

TEST(ParquetWriter, LargeTablesSpanRowGroupsAndThreads) {
    // Big enough for the reader to decode row groups on several threads.
    constexpr std::size_t n = 700'000;
    std::vector<double> x(n);
    std::vector<std::int64_t> t(n);
    TextVectorBuilder s;
    for (std::size_t i = 0; i < n; ++i) {
        // The eight-byte columns x and t take about 5.6 MB each without compression, which puts
        // the file well above the size asserted below.
        x[i] = static_cast<double>(i) * 0.5;
        t[i] = i % 1000 == 7 ? NOT_A_TIME : static_cast<std::int64_t>(i) * 1'000'000'007LL;
        if (i % 777 == 3)
            s.push_absent();
        else
            s.push("v" + std::to_string(i % 5000));
    }
    VectorMap m;
    m.insert_or_assign("x", Array::from_doubles(std::move(x)));
    m.insert_or_assign("t", Array::datetimes(std::move(t)));
    m.insert_or_assign("s", s.finish());
    testing::TempDir dir;
    write_parquet_table(dir / "big.parquet", m, std::nullopt, {}, 100'000);
    // Guards the purpose of the test: if the file shrank below 4 MiB, the comparison after it
    // could pass without the large-file path being used.
    ASSERT_GT(std::filesystem::file_size(dir / "big.parquet"), std::uintmax_t{4} << 20);
    EXPECT_EQ(read_parquet_file(dir / "big.parquet", std::nullopt, std::nullopt, false).variables, m);
    // 700000 rows at 100000 per group give exactly seven groups.
    EXPECT_EQ(describe_parquet_file(dir / "big.parquet").row_groups, 7u);
}

TEST(ParquetWriter, LargeFilesAreWrittenAndReadOnSeveralThreads) {
    // With a single worker the thread counts below could not exceed one, so the test would fail
    // for no fault of the reader or writer.
    if (detail::worker_count() < 2) GTEST_SKIP() << "one core: nothing to spread";
    // Two columns of unrepeated reals: past the reader's and the writer's thresholds for threads.
    constexpr std::size_t n = 400'000;
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Sines and cosines hardly repeat, so the columns stay at eight bytes a value: 2 * 400000
        // * 8 is about 6.4 MB.
        x[i] = std::sin(static_cast<double>(i)) * 1e6;
        y[i] = std::cos(static_cast<double>(i) * 0.37);
    }
    VectorMap m;
    m.insert_or_assign("x", Array::from_doubles(std::move(x)));
    m.insert_or_assign("y", Array::from_doubles(std::move(y)));
    testing::TempDir dir;
    {
        // The block ends this probe before the read starts, and the read gets a probe of its own,
        // so the two thread counts are taken separately.
        detail::ThreadCountProbe probe;
        write_parquet_table(dir / "big.parquet", m, std::nullopt, {}, 100'000);
        EXPECT_GT(probe.most_threads(), 1u) << "the writer encoded on one thread";
    }
    ASSERT_GT(std::filesystem::file_size(dir / "big.parquet"), std::uintmax_t{4} << 20);
    detail::ThreadCountProbe probe;
    EXPECT_EQ(read_parquet_file(dir / "big.parquet", std::nullopt, std::nullopt, false).variables, m);
    EXPECT_GT(probe.most_threads(), 1u) << "the reader decoded on one thread";
}

TEST(ParquetWriter, RefusesWhatItCannotStoreAndLeavesTheOldFile) {
    testing::TempDir dir;
    // A file already stands at the target, so each refused write can be seen to leave its content
    // alone.
    const auto target = dir.write("x.parquet", "old bytes");
    // A table, the codec to write it with and the full text of the error expected.
    struct Case {
        VectorMap table;
        std::optional<std::string> codec;
        std::string message;
    };
    std::vector<Case> cases;
    VectorMap unequal;
    unequal.insert_or_assign("t", Array::from_doubles({1, 2}));
    unequal.insert_or_assign("x", Array::from_doubles({1}));
    cases.push_back({unequal, "snappy", "Parquet columns must have equal lengths: {'t': 2, 'x': 1}"});
    VectorMap mixed;
    // The first entry is a text and the second is not. The message must name entry 1, counting
    // from zero.
    mixed.insert_or_assign("m", Array::from_values({Value("a"), Value(2)}));
    cases.push_back({mixed, "snappy", "Cannot store column 'm' in Parquet: entry 1 is not a text (integer)."});
    VectorMap complex;
    complex.insert_or_assign("z", Array::from_vector(DType::Complex128, std::vector<std::complex<double>>{{1, 2}}));
    cases.push_back({complex, "snappy", "Cannot store column 'z' of element type complex128 in Parquet."});
    cases.push_back(
        {sample_table(), "lzo",
         "Unsupported Parquet compression 'lzo'. Supported: brotli, gzip, lz4, lz4_raw, none, snappy, zstd"});
    for (const auto& c : cases) {
        try {
            write_parquet_table(target, c.table, c.codec);
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_TRUE(testing::holds(target, "old bytes"));
        // The exact listing shows that no temporary or partial file stays beside the target. It
        // runs after every case, so a leftover is tied to the case that made it.
        EXPECT_EQ(testing::folder_names(dir.path()), std::vector<std::string>{"x.parquet"});
    }
}

TEST(ParquetWriter, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    testing::TempDir dir;
    const auto target = dir.write("x.parquet", "old bytes");
    try {
        // Lives only inside the try block, so the limit is gone before the checks and the second
        // write below.
        const testing::FileSizeLimit limit(4096);  // a full disk, even for root
        write_parquet_table(target, sample_table());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The ending is the system's own text for EFBIG, so the cause reported by the system has
        // to reach the caller.
        EXPECT_EQ(std::string(e.what()), "Cannot write " + target.string() + ": File too large");
    }
    EXPECT_TRUE(testing::holds(target, "old bytes"));
    EXPECT_EQ(testing::folder_names(dir.path()), std::vector<std::string>{"x.parquet"});

    // The same call now succeeds and replaces the old file, so the earlier failure left nothing
    // behind that blocks a later write.
    write_parquet_table(target, sample_table());
    // sample_table gives the same values on each call, so a fresh one can serve as the expected
    // table.
    EXPECT_EQ(read_parquet_file(target, std::nullopt, std::nullopt, false).variables, as_read(sample_table()));
    EXPECT_EQ(testing::folder_names(dir.path()), std::vector<std::string>{"x.parquet"});
}

}  // namespace
}  // namespace kaldex
