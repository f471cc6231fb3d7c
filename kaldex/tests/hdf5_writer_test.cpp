// The table-layout writer: round trips through our reader, and every output read back by
// h5py and opened by h5dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "hdf5_test_support.h"
#include "kaldex/convert.h"
#include "kaldex/hdf5.h"
#include "output_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::message_of;

// Writes tables built in memory with write_parquet_to_hdf5 and checks the files in three ways:
// through read_hdf5_file, through h5py's view of them, and by whether h5dump opens them. The rest
// covers compression choices, output paths, safe dataset names and the promise that a failed write
// changes nothing on disk. Each test works in its own temporary folder; the .parquet paths serve
// for naming and are not read. Tests that need h5py are skipped where it is missing.
Array texts_with_absent() {
    return Array::from_values({Value("x"), Value(), Value("zé"), Value(2.5), Value(NAN)});
}

/// A table with every element type and the names that need making safe.
ParquetDataFile sample_table(const std::filesystem::path& path) {
    ParquetDataFile t;
    t.path = path;
    // Keeps the map and the name list in step. The list gives the order in which the variables are
    // written, and a name that is in the list but not in the map makes the write fail.
    const auto add = [&](const std::string& name, Array a) {
        t.variables.insert_or_assign(name, std::move(a));
        t.variable_names.push_back(name);
    };
    // The first three names compete for safe forms: 'a/b' takes a_b, 'a_b_2' keeps its own name,
    // and 'a:b' has to move on to a_b_3.
    add("a/b", Array::from_doubles({1.0, NAN, -INFINITY, 4.0, 5.0}));
    add("a_b_2", Array::from_vector(DType::UInt8, std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    add("a:b", Array::from_vector(DType::Int16, std::vector<std::int16_t>{-1, 2, 3, 4, 32767}));
    // Nothing is left of this name once its dots are stripped, so it is stored as 'unnamed'.
    add("...", Array::from_vector(DType::Bool, std::vector<std::uint8_t>{1, 0, 1, 1, 0}));
    // Covers the epoch, a missing time, and one nanosecond to either side of the epoch.
    add("when", Array::datetimes({0, NOT_A_TIME, 1'500'000'000'000'000'000, 1, -1}));
    add("label", texts_with_absent());
    add("z", Array::from_vector(DType::Complex128,
                                std::vector<std::complex<double>>{{1, 2}, {0, -1}, {3, 0}, {0, 0}, {-1, -1}}));
    // 65504 is the largest finite half-precision value.
    add("half",
        Array::from_vector(DType::Float16,
                           std::vector<Float16Bits>{double_to_float16(0.5), double_to_float16(-2), double_to_float16(1),
                                                    double_to_float16(0), double_to_float16(65504)}));
    // The matrix and the empty array do not have the five elements of the others, so the writer
    // must accept variables of unequal length.
    add("matrix", Array::from_vector(DType::Float32, std::vector<float>{1, 2, 3, 4, 5, 6}, Shape{2, 3}));
    add("empty", Array::from_doubles({}));
    return t;
}

/// What h5py sees in a file, as the lines of dump_h5.py.
std::string h5py_view(const std::filesystem::path& file) {
    int status = 0;
    const std::string out = testing::run_python(hdf5_fixture("dump_h5.py"), testing::shell_word(file), status);
    // The command's error output is merged into out, so a Python traceback appears in the failure
    // message.
    EXPECT_EQ(status, 0) << out;
    return out;
}

void expect_h5dump_opens(const std::filesystem::path& file) {
    int status = 0;
    const std::string out = testing::run_command("h5dump " + testing::shell_word(file), status);
    // h5dump prints the whole file, so the message is cut to its first 2000 bytes.
    EXPECT_EQ(status, 0) << out.substr(0, 2000);
}

TEST(Hdf5Writer, RoundTripsEveryElementTypeThroughTheTableReader) {
    testing::TempDir dir;
    const ParquetDataFile table = sample_table(dir / "source.parquet");
    const auto written = write_parquet_to_hdf5(table);
    // Without an output path the file goes beside the source, with the extension .h5.
    EXPECT_EQ(written, dir / "source.h5");
    const ParquetDataFile back = read_hdf5_file(written, std::nullopt, std::nullopt, false);
    EXPECT_EQ(back.variable_names, table.variable_names);
    for (const auto& name : table.variable_names) {
        SCOPED_TRACE(name);
        // Texts do not come back equal: absent entries and numbers are stored as strings, so
        // 'label' is compared by its display below.
        if (name == "label") continue;
        EXPECT_EQ(back.get(name), table.get(name));
    }
    // Value() and NAN both turn into the empty string, and 2.5 becomes the text '2.5'. After a
    // round trip an absent text cannot be told from an empty one.
    EXPECT_EQ(display(Value(back.get("label"))), "['x', '', 'zé', '2.5', '']");
    EXPECT_EQ(back.get("label").dtype_name(), "object");
    EXPECT_EQ(back.meta.at("source_format"), Value("parquet"));
    // The sample count is 5, although the matrix has two rows and 'empty' has none.
    EXPECT_EQ(back.meta.at("n_samples"), Value(5));
}

TEST(Hdf5Writer, WritesWhatH5pyReadsBack) {
    if (!testing::h5py_available()) GTEST_SKIP() << "h5py is not installed";
    testing::TempDir dir;
    const auto written = write_parquet_to_hdf5(sample_table(dir / "in" / "source.parquet"));
    const std::string view = h5py_view(written);
    const std::string source = (dir / "in" / "source.parquet").string();
    // Selected lines of the dump; their order is not checked. Times are plain int64 in the file,
    // with the missing one as the smallest int64, and just the kind and units attributes mark them
    // as times. The original_name attributes let a reader undo the renaming, for example from
    // a_b_3 back to 'a:b'.
    const std::vector<std::string> lines = {
        "attrs / description='Data vectors converted from Apache Parquet'",
        "attrs / n_samples=5",
        "attrs / n_variables=10",
        "attrs / source_format='parquet'",
        "attrs / source_name='source.parquet'",
        "attrs / source_path='" + source + "'",
        "dataset /variable_names dtype=str:utf-8:vlen shape=(10,) filter=None/None value=['a/b', 'a_b_2', 'a:b', "
        "'...', 'when', 'label', 'z', 'half', 'matrix', 'empty']",
        "dataset /variables/a_b dtype=float64 shape=(5,) filter=gzip/4 value=[1.0, nan, -inf, 4.0, 5.0]",
        "attrs /variables/a_b dtype_original='float64'",
        "attrs /variables/a_b original_name='a/b'",
        "attrs /variables/a_b shape=[5]",
        "dataset /variables/a_b_2 dtype=uint8 shape=(5,) filter=gzip/4 value=[1, 2, 3, 4, 5]",
        "attrs /variables/a_b_2 original_name='a_b_2'",
        // The second use of a_b would be a_b_2, which a variable already holds: a_b_3 instead.
        "dataset /variables/a_b_3 dtype=int16 shape=(5,) filter=gzip/4 value=[-1, 2, 3, 4, 32767]",
        "attrs /variables/a_b_3 original_name='a:b'",
        "dataset /variables/unnamed dtype=bool shape=(5,) filter=gzip/4 value=[True, False, True, True, False]",
        "attrs /variables/unnamed original_name='...'",
        "dataset /variables/when dtype=int64 shape=(5,) filter=gzip/4 value=[0, -9223372036854775808, "
        "1500000000000000000, 1, -1]",
        "attrs /variables/when kind='datetime64[ns]'",
        "attrs /variables/when units='ns since 1970-01-01'",
        "attrs /variables/when dtype_original='datetime64[ns]'",
        "dataset /variables/label dtype=str:utf-8:vlen shape=(5,) filter=gzip/4 value=['x', '', 'zé', '2.5', '']",
        "attrs /variables/label kind='string'",
        "attrs /variables/label dtype_original='object'",
        "dataset /variables/z dtype=complex128 shape=(5,) filter=gzip/4 value=[(1+2j), -1j, (3+0j), 0j, (-1-1j)]",
        "dataset /variables/half dtype=float16 shape=(5,) filter=gzip/4 value=[0.5, -2.0, 1.0, 0.0, 65504.0]",
        "dataset /variables/matrix dtype=float32 shape=(2, 3) filter=gzip/4 value=[[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]",
        "attrs /variables/matrix shape=[2, 3]",
        "dataset /variables/empty dtype=float64 shape=(0,) filter=gzip/4 value=[]",
        "attrs /variables/empty shape=[0]",
    };
    // The added newline ties each expectation to the end of a line, so n_variables=10 cannot match
    // n_variables=100.
    for (const auto& line : lines) EXPECT_NE(view.find(line + "\n"), std::string::npos) << line << "\n---\n" << view;
    expect_h5dump_opens(written);
}

TEST(Hdf5Writer, AppliesTheChosenCompression) {
    if (!testing::h5py_available()) GTEST_SKIP() << "h5py is not installed";
    testing::TempDir dir;
    ParquetDataFile t;
    t.path = dir / "t.parquet";
    std::vector<std::int32_t> ramp(5000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int32_t>(i);
    t.variables.insert_or_assign("x", Array::from_vector(DType::Int32, ramp));
    t.variables.insert_or_assign("s", Array::from_values({Value("a"), Value("b"), Value("c"), Value("d"), Value("e")}));
    t.variable_names = {"x", "s"};
    // Each row gives a setting and the filter h5py must report for the number vector x and the
    // text vector s. A gzip setting without a level means level 4.
    const struct {
        Hdf5Compression compression;
        const char* x_filter;
        const char* s_filter;
    } cases[] = {
        {{"gzip", 9}, "filter=gzip/9", "filter=gzip/9"},
        {{"gzip", std::nullopt}, "filter=gzip/4", "filter=gzip/4"},
        {Hdf5Compression::none(), "filter=None/None", "filter=None/None"},
        {{"szip", 16}, "filter=szip/('nn', 16)", "filter=None/None"},  // szip codes numbers only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x_filter);
        // Each round writes to the same path, so the later ones also replace an existing file.
        const auto out = write_parquet_to_hdf5(t, dir / "out.h5", c.compression);
        const std::string view = h5py_view(out);
        // No newline is added here, since the values follow the filter on the same line.
        EXPECT_NE(view.find("dataset /variables/x dtype=int32 shape=(5000,) " + std::string(c.x_filter)),
                  std::string::npos)
            << view;
        EXPECT_NE(view.find("dataset /variables/s dtype=str:utf-8:vlen shape=(5,) " + std::string(c.s_filter)),
                  std::string::npos)
            << view;
        EXPECT_EQ(read_hdf5_file(out, std::nullopt, std::nullopt, false).get("x"), t.get("x"));
    }
    // An unknown filter is refused by name, and the message lists the supported ones.
    EXPECT_EQ(message_of([&] {
                  write_parquet_to_hdf5(t, dir / "bad.h5", {"lzf", std::nullopt});
              }),
              "Compression filter 'lzf' is not available. Supported: gzip, szip");
    EXPECT_EQ(message_of([&] {
                  write_parquet_to_hdf5(t, dir / "bad.h5", {"gzip", 12});
              }),
              "GZIP setting must be an integer from 0-9, not 12");
}

TEST(Hdf5Writer, LargeVectorsRoundTripThroughTheParallelReads) {
    // Large enough for the multi-threaded contiguous and chunked paths of the reader.
    testing::TempDir dir;
    ParquetDataFile t;
    t.path = dir / "big.parquet";
    // 4,500,000 doubles take 36,000,000 bytes.
    std::vector<double> ramp(4'500'000);
    // Quarters are exact in binary, so the values can be compared for equality. They run from 0 to
    // 249.75 and then repeat.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<double>(i % 1000) * 0.25;
    t.variables.insert_or_assign("ramp", Array::from_doubles(std::move(ramp)));
    t.variable_names = {"ramp"};
    // No compression exercises the contiguous path, and gzip the chunked one.
    for (const Hdf5Compression& compression : {Hdf5Compression::none(), Hdf5Compression{"gzip", 1}}) {
        const auto out = write_parquet_to_hdf5(t, dir / "big.h5", compression);
        const ParquetDataFile back = read_hdf5_file(out, std::nullopt, std::nullopt, false);
        const auto expected = t.get("ramp").values<double>(), got = back.get("ramp").values<double>();
        // The form with four iterators also fails when the lengths differ.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin(), got.end()));
    }
}

TEST(Hdf5Writer, ResolvesOutputsAndRefusesToOverwriteWhenAsked) {
    testing::TempDir dir;
    ParquetDataFile t;
    t.path = dir / "a.parquet";
    t.variables.insert_or_assign("x", Array::from_doubles({1, 2}));
    t.variable_names = {"x"};
    EXPECT_EQ(write_parquet_to_hdf5(t), dir / "a.h5");
    // An extension other than HDF5's is replaced, so out.txt becomes out.h5. The test does not
    // create the folder 'deeper' itself.
    EXPECT_EQ(write_parquet_to_hdf5(t, dir / "deeper" / "out.txt"), dir / "deeper" / "out.h5");
    // The extension is recognized whatever its case, and the path is kept as given.
    EXPECT_EQ(write_parquet_to_hdf5(t, dir / "keep.HDF5"), dir / "keep.HDF5");

    // The existing file is not HDF5, so the refusal must come from its mere presence, and its text
    // must survive.
    const auto existing = dir.write("taken.h5", "not to be touched");
    EXPECT_EQ(message_of([&] { write_parquet_to_hdf5(t, existing, {}, false); }),
              "Output already exists: " + existing.string());
    std::ifstream in(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not to be touched");

    ParquetDataFile empty;
    empty.path = dir / "none.parquet";
    // A table without variables is refused, and no output file may be left behind.
    EXPECT_EQ(message_of([&] { write_parquet_to_hdf5(empty); }), "No variables to write from " + empty.path.string());
    EXPECT_FALSE(std::filesystem::exists(dir / "none.h5"));
}

// Every failure must leave the target's old bytes and no second file in the folder, whether the
// settings are refused or the write breaks off partway.
TEST(Hdf5Writer, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    testing::TempDir dir;
    const auto target = dir.write("out.h5", "old bytes");
    ParquetDataFile t;
    t.path = dir / "t.parquet";
    t.variables.insert_or_assign("x", Array::from_doubles({0.5, 1.5}));
    t.variable_names = {"x"};
    ParquetDataFile missing = t;
    // 'x' comes first in the list and is valid, so the error arises when the write has already
    // begun.
    missing.variable_names.push_back("nope");
    const struct {
        const char* name;
        std::function<void()> write;
        std::string message;
    } cases[] = {
        {"gzip level",
         [&] {
             write_parquet_to_hdf5(t, target, {"gzip", 12});
         },
         "GZIP setting must be an integer from 0-9, not 12"},
        {"szip pixels",
         [&] {
             // 3 lies within the range but is odd.
             write_parquet_to_hdf5(t, target, {"szip", 3});
         },
         "SZIP pixels per block must be an even integer from 2-32, not 3"},
        {"unknown filter",
         [&] {
             write_parquet_to_hdf5(t, target, {"lzf", std::nullopt});
         },
         "Compression filter 'lzf' is not available. Supported: gzip, szip"},
        // Fails after the first dataset is written. (No full disk here: after a failed
        // H5Fclose, libhdf5 crashes at exit.)
        {"a variable that is not there", [&] { write_parquet_to_hdf5(missing, target); },
         "Variable 'nope' not found. Available: ['x']"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(message_of(c.write), c.message);
        EXPECT_TRUE(testing::holds(target, "old bytes"));
        // The folder listing shows any stray temporary file, which a look at the target alone
        // would miss.
        EXPECT_EQ(testing::folder_names(dir.path()), std::vector<std::string>{"out.h5"});
    }
    // After all the failures a correct write must still succeed and replace the old bytes, which
    // are not an HDF5 file.
    EXPECT_EQ(write_parquet_to_hdf5(t, target), target);
    EXPECT_EQ(read_hdf5_file(target, std::nullopt, std::nullopt, false).get("x"), t.get("x"));
    EXPECT_EQ(testing::folder_names(dir.path()), std::vector<std::string>{"out.h5"});
}

TEST(Hdf5Writer, SafeNamesAndDefaultPaths) {
    // Slashes, backslashes, colons and control characters each become one underscore, so "c:\\x"
    // starts as c__x. Spaces and dots are stripped from both ends, while a dot inside stays, as in
    // 'x.y'. A name with nothing left becomes 'unnamed'.
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {{"a/b", "a_b"},     {"a:b", "a_b"},   {"c:\\x\ty\nz\r", "c__x_y_z_"},
                 {"...", "unnamed"}, {" ", "unnamed"}, {" .v1. ", "v1"},
                 {"", "unnamed"},    {"x.y", "x.y"}};
    for (const auto& c : cases) EXPECT_EQ(_safe_h5_name(c.name), c.safe) << c.name;

    testing::TempDir dir;
    ParquetDataFile t;
    t.path = dir / "names.parquet";
    // 'a/b' and 'a:b' both reduce to a_b. No variable holds a_b_2 here, so the second one gets it,
    // unlike in sample_table.
    for (const char* name : {"a/b", "a:b", " "}) {
        t.variables.insert_or_assign(name, Array::from_doubles({1}));
        t.variable_names.push_back(name);
    }
    const auto out = write_parquet_to_hdf5(t);
    EXPECT_EQ(list_hdf5_quantities(out),
              (std::vector<std::string>{"variable_names", "variables/a_b", "variables/a_b_2", "variables/unnamed"}));
    // The table reader gives back the original names in their original order, not the safe names
    // in the file.
    EXPECT_EQ(read_hdf5_file(out, std::nullopt, std::nullopt, false).variables.keys(), t.variable_names);

    EXPECT_EQ(default_hdf5_path("/d/a.parquet"), std::filesystem::path("/d/a.h5"));
    // Just the last extension is replaced, so a.b.csv keeps its first dot; a name without an
    // extension, like README, gains .h5.
    EXPECT_EQ(default_hdf5_path("/d/a.b.csv"), std::filesystem::path("/d/a.b.h5"));
    EXPECT_EQ(default_hdf5_path("/d/README"), std::filesystem::path("/d/README.h5"));
}

}  // namespace
}  // namespace kaldex
