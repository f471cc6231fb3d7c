// The table-layout reader on files written by h5py: names, encodings, selection, meta and the
// store; listing and loading folders.
#include <gtest/gtest.h>

#include "hdf5_test_support.h"
#include "kaldex/hdf5.h"
#include "kaldex/store.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::hdf5_fixture;
using testing::message_of;

// A slash separates path steps in HDF5, so a dataset cannot itself be called "a/b". The reader has
// to restore such names from what the writer stored beside the data, and must keep "a/b" and "a:b"
// apart.
TEST(Hdf5TableReader, RestoresNamesAndEveryEncoding) {
    const ParquetDataFile t = read_hdf5_file(hdf5_fixture("table.h5"), std::nullopt, std::nullopt, false);
    EXPECT_EQ(t.variable_names, (std::vector<std::string>{"a/b", "a:b", "when", "label", "flag", "z"}));
    // One row per encoding. The middle entries of when and label are the missing ones: a date-time
    // returns as NaT, a text as the empty text. The -0 in the last complex number shows that the
    // sign of a zero survives.
    const struct {
        const char* name;
        const char* dtype;
        const char* shown;
    } cases[] = {
        {"a/b", "float64", "[1.0, 2.0, 3.0]"},
        {"a:b", "int16", "[4, 5, 6]"},
        {"when", "datetime64[ns]", "[1970-01-01T00:00:00.000000000, NaT, 1970-01-02T00:00:00.000000000]"},
        {"label", "object", "['x', '', 'zé']"},
        {"flag", "bool", "[True, False, True]"},
        {"z", "complex128", "[(1+1j), (2+0j), (-0-3j)]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.get(c.name).dtype_name(), c.dtype);
        EXPECT_EQ(display(Value(t.get(c.name))), c.shown);
        // The type is also recorded in the meta data under the restored name, and must agree with
        // that of the vector itself.
        EXPECT_EQ(t.meta.at("dtypes").as_struct().at(c.name), Value(c.dtype));
    }
    EXPECT_EQ(t.meta.at("n_rows"), Value(3u));
    EXPECT_EQ(t.meta.at("n_columns"), Value(6u));
    EXPECT_EQ(t.meta.at("source_format"), Value("parquet"));  // the stored fact replaces "hdf5"
    EXPECT_EQ(t.meta.at("source_name"), Value("source.parquet"));
    EXPECT_EQ(t.meta.at("n_samples"), Value(3));
    // The keys are compared as a list, so their order is part of the contract: facts about the
    // table first, then the source, with the sample and variable counts last.
    EXPECT_EQ(t.meta.keys(), (std::vector<std::string>{"n_rows", "n_columns", "dtypes", "source_format", "description",
                                                       "source_path", "source_name", "n_samples", "n_variables"}));
}

TEST(Hdf5TableReader, SelectsColumnsInRequestOrder) {
    const auto path = hdf5_fixture("table.h5");
    // The request reverses the order of the file, where a/b comes first and z last, so the result
    // can only match if the request decides. Map and name list must both follow it.
    const ParquetDataFile t = read_hdf5_file(path, std::vector<std::string>{"z", "a/b"}, std::nullopt, false);
    EXPECT_EQ(t.variable_names, (std::vector<std::string>{"z", "a/b"}));
    EXPECT_EQ(t.variables.keys(), t.variable_names);
    // Every unknown name is reported at once, in request order, and the valid a/b between them is
    // not blamed. The names available appear as the user knows them, not in their stored form.
    EXPECT_EQ(
        message_of([&] {
            read_hdf5_file(path, std::vector<std::string>{"q", "a/b", "r"}, std::nullopt, false);
        }),
        "Requested columns not in HDF5 file: ['q', 'r']. Available: ['a/b', 'a:b', 'when', 'label', 'flag', 'z']");
}

TEST(Hdf5TableReader, UsesMemberNamesInTheGroupsIterationOrder) {
    // Without original names or variable_names: name order, or creation order when tracked.
    EXPECT_EQ(read_hdf5_file(hdf5_fixture("table_bare.h5"), std::nullopt, std::nullopt, false).variable_names,
              (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(read_hdf5_file(hdf5_fixture("order.h5"), std::nullopt, std::nullopt, false).variable_names,
              (std::vector<std::string>{"zeta", "alpha", "mid"}));
    // Listing the names must give the same order and the same restored names as reading the file,
    // so that a listed name can be passed back as a selection.
    EXPECT_EQ(list_hdf5_variables(hdf5_fixture("order.h5")), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(list_hdf5_variables(hdf5_fixture("table.h5")),
              (std::vector<std::string>{"a/b", "a:b", "when", "label", "flag", "z"}));
}

TEST(Hdf5TableReader, RegistersUnderStemOrKeyAndReplacesTheEntry) {
    clear_data_vectors();
    read_hdf5_file(hdf5_fixture("table_bare.h5"));
    // The second read uses the same stem but asks for beta alone. The entry then holds beta and no
    // longer alpha, so reading again replaces an entry and does not merge into it.
    read_hdf5_file(hdf5_fixture("table_bare.h5"), std::vector<std::string>{"beta"});
    EXPECT_EQ(DATA_VECTORS().keys(), std::vector<std::string>{"table_bare"});
    EXPECT_EQ(DATA_VECTORS().at("table_bare").keys(), std::vector<std::string>{"beta"});
    // A key given by the caller takes the place of the stem, and the vector is then found under
    // that key.
    read_hdf5_file(hdf5_fixture("table.h5"), std::nullopt, std::string("mine"));
    EXPECT_EQ(display(get_data_vector("a/b", std::string("mine"))), "[1.0, 2.0, 3.0]");
    // The registry is shared by the whole process, so it is emptied again to keep these entries
    // away from other tests.
    clear_data_vectors();
}

// A file can be sound HDF5 and still be no table: tree.h5 is read without trouble by the tree
// reader elsewhere. The message therefore names the missing group and the functions that write it,
// and reading and listing must agree on it.
TEST(Hdf5TableReader, RejectsFilesWithoutTheLayout) {
    const std::string layout =
        "Unrecognized HDF5 layout: missing /variables group (expected a file written by write_parquet_to_hdf5 / "
        "parquet_to_hdf5).";
    EXPECT_EQ(message_of([] { read_hdf5_file(hdf5_fixture("tree.h5")); }), layout);
    EXPECT_EQ(message_of([] { list_hdf5_variables(hdf5_fixture("tree.h5")); }), layout);
    // External links are never followed, so a layout behind one is no layout.
    EXPECT_EQ(message_of([] { read_hdf5_file(hdf5_fixture("linked_table.h5")); }), layout);
    EXPECT_EQ(message_of([] { list_hdf5_variables(hdf5_fixture("linked_table.h5")); }), layout);
    // A directory exists, so it gets a message of its own instead of the one for a missing path.
    // The table and tree readers share that wording.
    const std::string dir = hdf5_fixture("").string();
    EXPECT_EQ(message_of([&] { read_hdf5_file(dir); }), "Expected an HDF5 file, got a directory: " + dir);
    EXPECT_EQ(message_of([&] { read_hdf5_quantities(dir); }), "Expected an HDF5 file, got a directory: " + dir);
    EXPECT_EQ(message_of([] { read_hdf5_file("/no/such/file.h5"); }), "Path not found: /no/such/file.h5");
}

TEST(Hdf5TableReader, LoadsFoldersOfH5AndHdf5FilesInPathOrder) {
    clear_data_vectors();
    testing::TempDir dir;
    // The files are copied with b before a, so the sorted result below cannot come from the order
    // of creation. The one in sub must stay out until subfolders are asked for.
    std::filesystem::copy_file(hdf5_fixture("table_bare.h5"), dir / "b.h5");
    std::filesystem::copy_file(hdf5_fixture("order.h5"), dir / "a.hdf5");
    std::filesystem::create_directories(dir / "sub");
    std::filesystem::copy_file(hdf5_fixture("table_bare.h5"), dir / "sub" / "c.h5");
    const std::vector<ParquetDataFile> flat = load_hdf5_files(dir.path());
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].path, dir / "a.hdf5");
    EXPECT_EQ(flat[1].path, dir / "b.h5");
    EXPECT_EQ(DATA_VECTORS().keys(), (std::vector<std::string>{"a", "b"}));
    // The count of 3 includes a.hdf5: the pattern "*.h5" stands for both extensions, and the third
    // argument adds sub/c.h5. With "b*" and no subfolders, b.h5 alone is left.
    EXPECT_EQ(load_hdf5_files(dir.path(), "*.h5", true, std::nullopt, false).size(), 3u);
    EXPECT_EQ(load_hdf5_files(dir.path(), "b*", false, std::nullopt, false).size(), 1u);
    // A pattern without a match is an error and not an empty list, so a mistyped pattern cannot
    // pass for an empty folder.
    EXPECT_EQ(message_of([&] { load_hdf5_files(dir.path(), "*.x"); }),
              "No HDF5 files matching '*.x' under " + dir.path().string());
    clear_data_vectors();
}

}  // namespace
}  // namespace kaldex
