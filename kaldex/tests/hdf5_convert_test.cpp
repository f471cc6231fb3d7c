// Conversions to HDF5 read back by our own readers: tables as tables, MAT structs and nested
// merges as trees; the destination rules; failures that leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "kaldex/convert_hdf5.h"
#include "kaldex/hdf5.h"
#include "kaldex/parquet.h"
#include "output_test_support.h"
#include "test_support.h"

namespace kaldex {
namespace {

namespace fs = std::filesystem;
using testing::message_of;
using testing::TempDir;

// Builds a table in memory whose path need not exist on disk: the writer takes its default
// destination from it, so a.parquet leads to a.h5 in the same folder. The column goes into both
// variables and variable_names, which have to agree.
ParquetDataFile one_column(const fs::path& path, Array column, const std::string& name = "v") {
    ParquetDataFile t;
    t.path = path;
    t.variables.insert_or_assign(name, std::move(column));
    t.variable_names = {name};
    return t;
}

// Each case gives the requested output and the path that must come back. The returned path is then
// used for reading, which proves that the file really lies there and not just that the name was
// worked out correctly.
TEST(Hdf5Convert, TableOutputsFollowTheDestinationRules) {
    const TempDir dir;
    const ParquetDataFile table = one_column(dir / "a.parquet", Array::from_doubles({1.0, 2.0}));
    struct Case {
        std::optional<fs::path> output;
        fs::path written;
    };
    const Case cases[] = {
        {std::nullopt, dir / "a.h5"},                        // beside the source
        {dir / "out.txt", dir / "out.h5"},                   // another extension becomes .h5
        {dir / "deep" / "b.HDF5", dir / "deep" / "b.HDF5"},  // parent made, extension kept in any case
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write_parquet_to_hdf5(table, c.output), c.written);
        EXPECT_EQ(read_hdf5_file(c.written, std::nullopt, std::nullopt, false).get("v").to_float64(),
                  (std::vector<double>{1.0, 2.0}));
    }
    // The other extension is replaced before anything is written, so no file may appear under the
    // name that was asked for.
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST(Hdf5Convert, NoOverwriteKeepsTheFileByteForByte) {
    const TempDir dir;
    // The existing file sits exactly where the default destination for a.parquet falls. Its text
    // is not HDF5, so even a partial write or an attempt to open it for update would show in the
    // comparison below.
    const fs::path kept = dir.write("a.h5", "not replaced");
    const ParquetDataFile table = one_column(dir / "a.parquet", Array::from_doubles({1.0}));
    // The last argument turns overwriting off; the third keeps the default compression.
    EXPECT_EQ(message_of([&] { write_parquet_to_hdf5(table, std::nullopt, {}, false); }),
              "Output already exists: " + kept.string());
    EXPECT_TRUE(testing::holds(kept, "not replaced"));
}

// Chunks of empty and tiny vectors hold fewer samples than one szip block.
TEST(Hdf5Convert, EmptyAndTinyVectorsAreWrittenWithEveryFilter) {
    const TempDir dir;
    // Three filter settings times two vectors make six rounds: the default, szip without a level,
    // and no compression. Each round writes to the same e.h5, so the test also relies on
    // overwriting being the default.
    for (const auto& compression :
         {Hdf5Compression{}, Hdf5Compression{"szip", std::nullopt}, Hdf5Compression::none()}) {
        for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>{1.0, 2.0, 3.0}}) {
            const fs::path out = write_parquet_to_hdf5(one_column(dir / "e.parquet", Array::from_doubles(values)),
                                                       std::nullopt, compression);
            const ParquetDataFile back = read_hdf5_file(out, std::nullopt, std::nullopt, false);
            EXPECT_EQ(back.get("v").to_float64(), values) << compression.compression.value_or("none");
        }
    }
}

TEST(Hdf5Convert, LongVectorsSpanManyChunksAndReadBackExactly) {
    const TempDir dir;
    std::vector<std::int32_t> values(3'000'000);
    // The product is cut to its low 32 bits, so index 1 gives 2654435761 - 4294967296 =
    // -1640531535. The multiplier is odd, hence no value repeats within the vector, and a chunk
    // that was lost, swapped or read twice cannot go unnoticed.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int32_t>(i * 2654435761u);
    const Array column = Array::from_vector(DType::Int32, values);
    // Level 1 is the fastest gzip setting and 9 the strongest. Both must give back the same
    // samples, since the level may change the size of the file but never its content.
    for (int level : {1, 9}) {
        const fs::path out = write_parquet_to_hdf5(one_column(dir / "long.parquet", column), std::nullopt,
                                                   Hdf5Compression{"gzip", level});
        const Array back = read_hdf5_file(out, std::nullopt, std::nullopt, false).get("v");
        // The type is asserted first because the next line views the samples as 32-bit integers,
        // which makes sense just for this type.
        ASSERT_EQ(back.dtype(), DType::Int32);
        EXPECT_TRUE(std::equal(values.begin(), values.end(), back.values<std::int32_t>().begin())) << level;
    }
}

// The struct becomes a group below /variables, next to the plain array x. The table reader must
// refuse such a file although the group it looks for is there, while the tree reader reaches the
// nested field by its path.
TEST(Hdf5Convert, MatStructOpensAsTreeNotAsTable) {
    const TempDir dir;
    MatFile mat;
    mat.path = dir / "m.mat";
    mat.format = "classic";
    Struct s;
    s.insert_or_assign("gain", Value(2.5));
    mat.variables.insert_or_assign("x", Value(Array::from_doubles({1.0, 2.0})));
    mat.variables.insert_or_assign("s", Value(std::move(s)));
    const fs::path out = write_mat_to_hdf5(mat);
    EXPECT_EQ(out, dir / "m.h5");
    EXPECT_NE(message_of([&] { read_hdf5_file(out, std::nullopt, std::nullopt, false); }), "(no error)");
    const Hdf5Contents tree = read_hdf5_quantities(out, std::nullopt, false);
    // The scalar comes back as a plain number and not as an array of one element.
    EXPECT_EQ(tree.get("variables/s/gain"), Value(2.5));
    EXPECT_EQ(tree.get("variables/x").as_array().to_float64(), (std::vector<double>{1.0, 2.0}));
}

// Both names are legal as separate keys of the map, so the clash shows up only while the file is
// being written. The folder must then be empty, which rules out a half-written output as well as a
// leftover temporary file.
TEST(Hdf5Convert, ClashingMatNamesFailAndLeaveNoFile) {
    const TempDir dir;
    MatFile mat;
    mat.path = dir / "m.mat";
    mat.format = "classic";
    mat.variables.insert_or_assign("a/b", Value(1.0));
    mat.variables.insert_or_assign("a:b", Value(2.0));  // the same safe name: HDF5 refuses the second
    EXPECT_NE(message_of([&] { write_mat_to_hdf5(mat); }), "(no error)");
    EXPECT_TRUE(testing::folder_names(dir.path()).empty());
}

TEST(Hdf5Convert, MergesCheckTheirLayoutAndInputs) {
    const TempDir dir;
    // One valid input is needed so that each refusal below can be put down to the single thing
    // wrong in its case: the layout, the empty list or the second path.
    const fs::path a = write_parquet_to_hdf5(one_column(dir / "a.parquet", Array::from_doubles({1.0})));
    struct Case {
        std::vector<fs::path> paths;
        std::string layout;
        std::string message;
    };
    // The folder in the last two cases does exist, but a directory does not count as an HDF5 file,
    // so it is reported as not found. Both layouts must give the same message for it.
    const Case cases[] = {
        {{a}, "flat", "layout must be 'table' or 'nested', got 'flat'"},
        {{}, "table", "No HDF5 files to write (empty list)."},
        {{a, dir.path()}, "table", "HDF5 file not found: " + dir.path().string()},
        {{a, dir.path()}, "nested", "HDF5 file not found: " + dir.path().string()},
    };
    for (const auto& c : cases) {
        Hdf5Merging merging;
        merging.layout = c.layout;
        EXPECT_EQ(message_of([&] { write_hdf5_files_to_hdf5(c.paths, dir / "m.h5", std::nullopt, merging); }),
                  c.message);
        // In the last two cases the first input is good, so a merge that wrote as it went would
        // leave an output behind. Its absence shows that a bad later input spoils the whole merge.
        EXPECT_FALSE(fs::exists(dir / "m.h5")) << c.layout;
    }
}

// A deep copy would read the data that such a file keeps in other files.
TEST(Hdf5Convert, NestedMergeRefusesDataKeptInOtherFiles) {
    const TempDir dir;
    Hdf5Merging merging;
    merging.layout = "nested";
    const fs::path hostile = testing::fixture_path("hdf5", "hostile.h5");
    // The message has to name the dataset and the file it points to, so that the user can see what
    // was refused and why.
    EXPECT_EQ(message_of([&] { write_hdf5_files_to_hdf5({hostile}, dir / "m.h5", std::nullopt, merging); }),
              "The dataset 'leak/passwd' keeps its data in another file ('/etc/passwd'), which is not read");
    EXPECT_TRUE(testing::folder_names(dir.path()).empty());
}

// The inputs differ in type on purpose: two int16 samples from a.h5 and one real from b.h5 are
// stacked into three reals. The output asked for as m.txt lands in m.h5, by the same extension
// rule as for single tables.
TEST(Hdf5Convert, TableMergeReadsBackAsOneTable) {
    const TempDir dir;
    const fs::path a = write_parquet_to_hdf5(
        one_column(dir / "a.parquet", Array::from_vector(DType::Int16, std::vector<std::int16_t>{1, 2})));
    const fs::path b = write_parquet_to_hdf5(one_column(dir / "b.parquet", Array::from_doubles({0.5})));
    const fs::path out = write_hdf5_files_to_hdf5({a, b}, dir / "m.txt", dir.path());
    EXPECT_EQ(out, dir / "m.h5");
    const ParquetDataFile merged = read_hdf5_file(out, std::nullopt, std::nullopt, false);
    // By default a merge puts two columns in front that tell which file each row came from.
    EXPECT_EQ(merged.variable_names, (std::vector<std::string>{"source_name", "source_path", "v"}));
    EXPECT_EQ(merged.get("v").to_float64(), (std::vector<double>{1.0, 2.0, 0.5}));  // int16 and reals give reals
    EXPECT_EQ(merged.meta.at("source_format"), Value("hdf5"));
    // Row 2 is the first row of the second input, as a.h5 fills rows 0 and 1.
    EXPECT_EQ(merged.get("source_name").at(2), Value("b.h5"));
}

// The first file has two rows of v and the second one row of w, so the merged table has three rows
// and v has nothing for the last. That gap must read as NOT_A_TIME, with the column still a
// date-time one.
TEST(Hdf5Convert, StackedDateTimesGetEmptyEntriesInTheGaps) {
    const TempDir dir;
    const fs::path a = write_parquet_to_hdf5(one_column(dir / "a.parquet", Array::datetimes({5, 7})));
    const fs::path b = write_parquet_to_hdf5(one_column(dir / "b.parquet", Array::from_doubles({1.0}), "w"));
    Hdf5Merging merging;
    // Without the source columns the merged names are just those of the inputs, in the order in
    // which the files bring them.
    merging.add_source_columns = false;
    const ParquetDataFile merged = read_hdf5_file(write_hdf5_files_to_hdf5({a, b}, dir / "m.h5", std::nullopt, merging),
                                                  std::nullopt, std::nullopt, false);
    EXPECT_EQ(merged.variable_names, (std::vector<std::string>{"v", "w"}));
    const Array& v = merged.get("v");
    ASSERT_EQ(v.dtype(), DType::DateTime);
    EXPECT_EQ(v.at(0), Value(DateTime{5}));
    EXPECT_EQ(v.at(2), Value(DateTime{NOT_A_TIME}));
}

// The order of the arguments matters: a is the table read back and b the original, because a
// missing text in b is accepted as an empty text in a, but not the other way round. A failed
// ASSERT leaves this helper alone; the calling test goes on.
void expect_same_table(const ParquetDataFile& a, const ParquetDataFile& b) {
    ASSERT_EQ(a.variable_names, b.variable_names);
    for (const auto& name : a.variable_names) {
        const Array &x = a.get(name), &y = b.get(name);
        EXPECT_EQ(x.dtype(), y.dtype()) << name;
        // Equal sizes are asserted before the loop because it indexes both arrays with the length
        // of x.
        ASSERT_EQ(x.size(), y.size()) << name;
        for (std::size_t i = 0; i < x.size(); ++i)  // a missing text comes back as the empty text
            EXPECT_EQ(x.at(i), y.at(i).is_absent() ? Value("") : y.at(i)) << name << " " << i;
    }
}

TEST(Hdf5Convert, ParquetFilesConvertToTablesThatReadBackTheSame) {
    const TempDir dir;
    const fs::path source = testing::fixture_path("parquet", "codec_snappy.parquet");
    const ParquetDataFile original = read_parquet_file(source, std::nullopt, std::nullopt, false);
    std::ostringstream lines;
    // The destination here is a folder, which does not exist yet; the file name comes from the
    // source. The report goes to a stream instead of the console so that it can be compared word
    // for word.
    const fs::path out = convert_parquet_file_to_hdf5(source, dir / "h5", std::nullopt, {}, true, false, lines);
    EXPECT_EQ(out, dir / "h5" / "codec_snappy.h5");
    EXPECT_EQ(lines.str(), "Source Parquet file       : " + source.string() + "\n" + "Destination HDF5 directory: " +
                               (dir / "h5").string() + "\n" + "Saved HDF5                : " + out.string() + "\n" +
                               "  variables : " + std::to_string(original.n_variables()) + "\n" +
                               "  samples   : " + std::to_string(original.n_samples()) + "\n");
    expect_same_table(read_hdf5_file(out, std::nullopt, std::nullopt, false), original);
    // Files from the whole pattern go into one folder. The list is asserted to be non-empty first,
    // since the loop over it would otherwise pass without checking anything.
    const std::vector<fs::path> many = parquet_files_to_hdf5(testing::fixture_path("parquet", ""), "codec_*.parquet",
                                                             false, std::nullopt, dir / "all");
    ASSERT_FALSE(many.empty());
    for (const auto& path : many) EXPECT_EQ(path.parent_path(), dir / "all");
    // The source given here exists and is readable, but it is the HDF5 file made above, so the
    // refusal is about the kind of file and not about a missing path.
    EXPECT_EQ(message_of([&] { convert_parquet_file_to_hdf5(dir / "h5" / "codec_snappy.h5", dir.path()); }),
              "Expected a Parquet file, got: " + (dir / "h5" / "codec_snappy.h5").string());
}

}  // namespace
}  // namespace kaldex
