/*
 * Checks the way from a file or an in-memory record to the channels offered for plotting, together
 * with the table of signal kinds and the keys of the data store. The naming and listing tests
 * build their values by hand and touch no disk. Those that read files use the ReadSignalFile
 * fixture, which supplies a scratch directory and an empty store. The store is shared by the whole
 * process, so tests that look at its contents depend on it being cleared first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kaldex/errors.h"
#include "kaldex/store.h"
#include "signals/plot_channels.h"
#include "signals/signal_file.h"
#include "signals/signal_kinds.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using kaldex::Array;
using kaldex::DType;
using kaldex::Shape;
using kaldex::Struct;
using kaldex::Value;

// Element i holds the value i, so a value read back tells which flat position it came from. With a
// shape, n has to equal the product of its sides; without one the result is a plain vector.
Array ramp(std::size_t n, Shape shape = {}) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i);
    return shape.empty() ? Array::from_doubles(std::move(v)) : Array::from_doubles(std::move(v), shape);
}

std::vector<std::string> names_of(const std::vector<NamedVector>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs) out.push_back(p.name);
    return out;
}

using Names = std::vector<std::string>;

// Just the last part of a path counts, a trailing separator is ignored, and blanks and hyphens
// become underscores. Timestamp names are matched whole, which is why "timestamp_utc" is refused.
TEST(KeyNormalisation, TrimsSplitsAndLowers) {
    EXPECT_EQ(normalize_key("  Sampling-Rate "), "sampling_rate");
    EXPECT_EQ(normalize_key("group\\sub\\Time Stamp"), "time_stamp");
    EXPECT_EQ(normalize_key("a/b/"), "b");
    EXPECT_TRUE(is_timestamp_name("rec.TimeStamp"));
    EXPECT_TRUE(is_timestamp_name("Timestamps"));
    EXPECT_TRUE(is_timestamp_name("group/time-stamp"));
    EXPECT_FALSE(is_timestamp_name("time"));
    EXPECT_FALSE(is_timestamp_name("timestamp_utc"));
}

// A matrix is split when its short side has a few entries: 3 and 16 are split, 17 is not. Unsplit
// shapes are flattened into one vector, so 17 x 1000 gives 17000 samples and 5 x 5, which has no
// short side, gives 25. A side of 1 adds no index to the name.
TEST(Expand, MatricesSplitAlongTheirShortSide) {
    const struct {
        Shape shape;
        Names names;
        std::size_t samples;
    } cases[] = {
        {{1000, 3}, {"x[:,0]", "x[:,1]", "x[:,2]"}, 1000},
        {{3, 1000}, {"x[0,:]", "x[1,:]", "x[2,:]"}, 1000},
        {{17, 1000}, {"x"}, 17000},
        {{5, 5}, {"x"}, 25},
        {{1000, 1}, {"x"}, 1000},
        {{1, 1000}, {"x"}, 1000},
        {{2, 3, 4}, {"x"}, 24},
        {{1000}, {"x"}, 1000},
    };
    for (const auto& c : cases) {
        const auto pairs = expand("x", Value(ramp(kaldex::element_count(c.shape), c.shape)));
        EXPECT_EQ(names_of(pairs), c.names) << kaldex::element_count(c.shape);
        // Whether split or flattened, each result has to be one-dimensional.
        for (const auto& p : pairs) {
            EXPECT_EQ(p.array.size(), c.samples);
            EXPECT_EQ(p.array.ndim(), 1u);
        }
    }
    // Sixteen rows is the largest split tested. Storage is row by row, so row 15 starts at 15 *
    // 1000 = 15000.
    const auto rows = expand("x", Value(ramp(16000, {16, 1000})));
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[15].name, "x[15,:]");
    EXPECT_EQ(rows[15].array.at(0).as_real(), 15000.0);
    // Columns are not contiguous: in a 1000 x 3 matrix, sample 1 of column 2 lies at 1 * 3 + 2 =
    // 5. A column taken without its stride would give 3 here.
    const auto cols = expand("x", Value(ramp(3000, {1000, 3})));
    EXPECT_EQ(cols[2].array.at(1).as_real(), 5.0);
}

// The text and datetime vectors have two elements, so their type alone rules them out, while the
// one-element ramp fails on length. Time differences count as numeric although datetimes do not.
TEST(Expand, OnlyNumericVectorsOfTwoOrMoreElementsAreWaveforms) {
    kaldex::TextVectorBuilder texts;
    texts.push("a");
    texts.push("b");
    EXPECT_TRUE(expand("t", Value(texts.finish())).empty());
    EXPECT_TRUE(expand("d", Value(Array::datetimes({1, 2}))).empty());
    EXPECT_TRUE(expand("one", Value(ramp(1))).empty());
    EXPECT_TRUE(expand("s", Value(3.0)).empty());
    EXPECT_EQ(expand("b", Value(Array::from_vector(DType::Bool, std::vector<std::uint8_t>{1, 0}))).size(), 1u);
    EXPECT_EQ(expand("c", Value(Array::from_vector(DType::Complex128, std::vector<std::complex<double>>(2)))).size(),
              1u);
    EXPECT_EQ(expand("dt", Value(Array::from_vector(DType::TimeDelta, std::vector<std::int64_t>{1, 2}))).size(), 1u);
}

TEST(Collect, StructsCellsAndLists) {
    // A field that bears its struct's own name is not repeated, giving "rec" and not "rec.rec".
    // The scalar fs is no waveform and adds nothing.
    Struct rec_self;
    rec_self.insert_or_assign("rec", Value(ramp(10)));
    rec_self.insert_or_assign("fs", Value(100.0));
    EXPECT_EQ(names_of(collect("rec", Value(rec_self))), Names{"rec"});

    Struct rec_two;
    rec_two.insert_or_assign("a", Value(ramp(10)));
    rec_two.insert_or_assign("b", Value(ramp(10)));
    // This field and the next are numeric vectors as long as a and b, so just their names can keep
    // them out.
    rec_two.insert_or_assign("Time_Stamp", Value(ramp(10)));
    rec_two.insert_or_assign("source_path", Value(ramp(10)));
    EXPECT_EQ(names_of(collect("rec", Value(rec_two))), (Names{"rec.a", "rec.b"}));

    // The rule compares with the last dotted part of the struct's name.
    Struct inner;
    // The inner struct is reached as "a.b", whose last part equals the field name b, so the result
    // is "a.b" and not "a.b.b".
    inner.insert_or_assign("b", Value(ramp(4)));
    Struct outer;
    outer.insert_or_assign("b", Value(inner));
    EXPECT_EQ(names_of(collect("a", Value(outer))), Names{"a.b"});

    const Value two_cells(Array::from_values({Value(ramp(5)), Value(ramp(6))}));
    EXPECT_EQ(names_of(collect("c", two_cells)), (Names{"c[0]", "c[1]"}));
    // A single cell keeps the plain name; an index appears from two cells on. Cells that hold
    // scalars give no channels.
    const Value one_cell(Array::from_values({Value(ramp(5))}));
    EXPECT_EQ(names_of(collect("c", one_cell)), Names{"c"});
    const Value scalar_cells(Array::from_values({Value(1.0), Value(2.0)}));
    EXPECT_TRUE(collect("c", scalar_cells).empty());

    // Indexes and field names combine, and the name filter still applies inside a list: rec_two
    // has four fields but contributes two channels.
    const Value list(kaldex::List{Value(rec_two), Value(ramp(3))});
    EXPECT_EQ(names_of(collect("s", list)), (Names{"s[0].a", "s[0].b", "s[1]"}));
    EXPECT_TRUE(collect("s", Value(kaldex::List{})).empty());
    EXPECT_TRUE(collect("e", Value(Struct{})).empty());
}

// The path need not exist, as it just supplies the file name shown with a channel. The format
// "test" matches no row of the table, so listing has to work from the record itself.
LoadedSignal loaded_of(SignalRecord record) {
    return LoadedSignal{"/data/f.x", "test", std::move(record), ""};
}

TEST(ListPlotChannels, EveryRecordKind) {
    kaldex::ParquetDataFile table;
    kaldex::TextVectorBuilder texts;
    texts.push("x");
    texts.push("y");
    // Of the four columns, "Timestamp" is dropped by name and "label" because it is text. "time"
    // stays, since it is not a timestamp name.
    for (const auto& [name, a] : std::vector<std::pair<std::string, Array>>{
             {"time", ramp(2)}, {"Timestamp", ramp(2)}, {"v", ramp(2)}, {"label", texts.finish()}}) {
        table.variables.insert_or_assign(name, a);
        table.variable_names.push_back(name);
    }
    EXPECT_EQ((Names{"time", "v"}), [&] {
        Names n;
        for (const auto& c : list_plot_channels(loaded_of(table))) n.push_back(c.name);
        return n;
    }());

    kaldex::CsvDataFile csv;
    csv.variables.insert_or_assign("a", ramp(3));
    csv.variable_names = {"a"};
    const auto csv_channels = list_plot_channels(loaded_of(csv));
    ASSERT_EQ(csv_channels.size(), 1u);
    EXPECT_EQ(csv_channels[0].file_name, "f.x");
    EXPECT_EQ(csv_channels[0].dtype, "float64");
    EXPECT_EQ(csv_channels[0].n_samples, 3u);
    // Neither the columns nor the metadata state a rate, so the channel has none; no default is
    // filled in.
    EXPECT_FALSE(csv_channels[0].fs);

    kaldex::MatFile mat;
    mat.variables.insert_or_assign("x", Value(ramp(3000, {1000, 3})));
    // Has three elements and would pass as a waveform, but its name marks it as metadata. The
    // expected three channels are thus the columns of x, with the scalar fs adding none.
    mat.variables.insert_or_assign("n_files", Value(ramp(3)));
    mat.variables.insert_or_assign("fs", Value(1000.0));
    EXPECT_EQ(list_plot_channels(loaded_of(mat)).size(), 3u);

    // Two of the three quantities fall away, one by its timestamp name and one for being text, and
    // the channel left keeps its full path as its name.
    kaldex::Hdf5Contents tree;
    tree.quantities.insert_or_assign("sensors/accel", Value(ramp(8)));
    tree.quantities.insert_or_assign("sensors/timestamps", Value(ramp(8)));
    tree.quantities.insert_or_assign("meta/name", Value("x"));
    const auto tree_channels = list_plot_channels(loaded_of(tree));
    ASSERT_EQ(tree_channels.size(), 1u);
    EXPECT_EQ(tree_channels[0].name, "sensors/accel");

    kaldex::RawSignalFile raw;
    raw.fs = 250.0;
    // One sample is below the two that a waveform needs, so the list is empty until the signal is
    // replaced by a longer one.
    raw.signal = Array::from_vector(DType::Int16, std::vector<std::int16_t>{1});
    EXPECT_TRUE(list_plot_channels(loaded_of(raw)).empty());
    raw.signal = Array::from_vector(DType::Int16, std::vector<std::int16_t>{1, 2});
    const auto raw_channels = list_plot_channels(loaded_of(raw));
    ASSERT_EQ(raw_channels.size(), 1u);
    EXPECT_EQ(raw_channels[0].name, "signal");
    // A raw record carries its own rate, which has to reach the channel unchanged.
    EXPECT_EQ(raw_channels[0].fs, 250.0);
}

// A channel must keep its samples alive by itself. The record is gone at the end of the inner
// block and the store is emptied before the samples are read, so an array that merely pointed into
// either would dangle here.
TEST(ListPlotChannels, ChannelsOutliveTheirRecordAndTheStore) {
    std::vector<PlotChannel> channels;
    {
        kaldex::CsvDataFile csv;
        csv.variables.insert_or_assign("a", ramp(4));
        csv.variable_names = {"a"};
        channels = list_plot_channels(loaded_of(csv));
    }
    kaldex::clear_data_vectors();
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].array.at(3).as_real(), 3.0);
}

// Gives each test its own directory and an empty store, and removes both afterwards so that
// nothing carries over to the next test.
class ReadSignalFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("tavrel-buffer-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        kaldex::clear_data_vectors();
    }
    void TearDown() override {
        fs::remove_all(dir);
        kaldex::clear_data_vectors();
    }
    // The temporary stream is closed at the end of its statement, so the bytes are written out
    // before the path is returned. Binary mode keeps them unchanged.
    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Returns the text of the exception so that it can be compared whole. A call that does not
    // throw gives "(no error)", which then shows up as a mismatch.
    static std::string message_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }
    fs::path dir;
};

TEST_F(ReadSignalFile, ExtensionsAreComparedLowerCased) {
    EXPECT_EQ(signal_extension("DATA.H5"), ".h5");
    EXPECT_EQ(signal_extension("Run.HDF5"), ".hdf5");
    EXPECT_EQ(signal_extension("README"), "");
    EXPECT_EQ(signal_extension(".bashrc"), "");
    EXPECT_EQ(signal_extension("name."), "");
    EXPECT_EQ(signal_extension("a.b.Sig"), ".sig");
}

// The size check fails when SignalRecord gains an alternative that is not listed here. Once
// listed, an alternative without a row fails in the loop, because kind_of falls back to the last
// row and its index differs.
TEST(SignalKinds, EveryRecordHasTheRowThatReadsIt) {
    const std::vector<SignalRecord> records = {kaldex::ParquetDataFile{}, kaldex::Hdf5Contents{}, kaldex::MatFile{},
                                               kaldex::CsvDataFile{}, kaldex::RawSignalFile{}};
    ASSERT_EQ(records.size(), std::variant_size_v<SignalRecord>);
    for (const SignalRecord& record : records) EXPECT_EQ(kind_of(record).record, record.index());
    EXPECT_EQ(kind_for_extension(".hdf5")->format, "hdf5");
    EXPECT_EQ(kind_for_extension(".mat")->format, "mat");
    EXPECT_EQ(kind_for_extension(""), nullptr);
}

// Groups follow the row order of the table, and the empty extension slots must leave no stray "*"
// behind.
TEST(SignalKinds, TheOpenDialogFilterListsEveryKind) {
    EXPECT_EQ(
        open_file_filter(),
        "All supported (*.h5 *.hdf5 *.parquet *.mat *.csv *.sig);;HDF5 (*.h5 *.hdf5);;Apache Parquet (*.parquet);;"
        "MATLAB (*.mat);;CSV (*.csv);;Raw signal (*.sig);;All files (*.*)");
}

// The cases follow the order of checks in read_signal_file: the file must exist, then its
// extension must be known, and then the reader may ask for a rate.
TEST_F(ReadSignalFile, RefusesWhatItCannotRead) {
    const std::string supported = "Supported: .csv, .h5, .hdf5, .mat, .parquet, .sig";
    EXPECT_EQ(message_of([&] { read_signal_file(write("notes.txt", "x")); }),
              "Unsupported signal format '.txt'. " + supported);
    EXPECT_EQ(message_of([&] { read_signal_file(write("README", "x")); }),
              "Unsupported signal format ''. " + supported);
    // A directory with a supported extension has to be refused as a missing file, before any
    // reader sees it.
    fs::create_directories(dir / "x.csv");
    EXPECT_EQ(message_of([&] { read_signal_file(dir / "x.csv"); }),
              "Signal file not found: " + (dir / "x.csv").string());
    EXPECT_EQ(message_of([&] { read_signal_file(dir / "none.sig", {.fs = 1.0}); }),
              "Signal file not found: " + (dir / "none.sig").string());
    EXPECT_EQ(message_of([&] { read_signal_file(write("r.sig", "\1\0")); }),
              "Sampling frequency fs is required to read a raw .sig file.");
    // A refused read must leave no entry in the store.
    EXPECT_TRUE(kaldex::DATA_VECTORS().empty());
}

TEST_F(ReadSignalFile, RawFilesRegisterUnderTheResolvedPath) {
    // The length is passed explicitly because the bytes include nulls; without it the string would
    // end after its first byte.
    const fs::path real = write("rec.sig", std::string("\1\0\2\0\3\0", 6));
    fs::create_symlink(real, dir / "link.sig");
    const LoadedSignal loaded = read_signal_file(dir / "link.sig", {.fs = 100.0});
    // The record keeps the link as the caller gave it, while the store key names the file behind
    // it, so reading through either path leads to the same entry.
    EXPECT_EQ(loaded.path, dir / "link.sig");
    EXPECT_EQ(loaded.format, "sig");
    ASSERT_TRUE(std::holds_alternative<kaldex::RawSignalFile>(loaded.data));
    EXPECT_EQ(kaldex::DATA_VECTORS().keys(), std::vector<std::string>{fs::canonical(real).string()});
    EXPECT_EQ(signal_store_key(dir / "link.sig"), signal_store_key(dir / "." / "rec.sig"));
    // The captured summary ends in exactly one line break.
    EXPECT_EQ(loaded.summary.substr(loaded.summary.size() - 2), "3\n");
    EXPECT_EQ(loaded.summary.find("File      : " + (dir / "link.sig").string()), 0u);
}

// The record has a path but no columns and needs no file on disk. The text must end in a line
// break with something other than a line break before it, whatever the printer left at its end.
TEST_F(ReadSignalFile, SummariesEndInOneLineBreak) {
    kaldex::ParquetDataFile table;
    table.path = "t.parquet";
    const std::string text = summarize_loaded(table);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text[text.size() - 2], '\n');
}

}  // namespace
}  // namespace tavrel
