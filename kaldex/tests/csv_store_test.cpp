// CSV vectors in the store, and reading many files at once.
#include <gtest/gtest.h>

#include "csv_test_support.h"
#include "kaldex/csv.h"
#include "kaldex/errors.h"

namespace kaldex {
namespace {

using Names = std::vector<std::string>;
using test::message_of;

class CsvStore : public test::CsvScratch {};

// The order of the reads matters. While one load is stored, a variable can be found without a key,
// but after the second load under "other" the same call is ambiguous and fails.
TEST_F(CsvStore, ReadingRegistersUnderTheStemOrTheKey) {
    const auto path = write("run_1.csv", "t,v\n0,5\n1,6\n");
    const CsvDataFile f = read_csv_file(path);
    EXPECT_EQ(DATA_VECTORS().keys(), (Names{"run_1"}));
    EXPECT_EQ(get_csv_variable("v").as_array(), f.get("v"));
    // Passing the file itself looks only in that file, so it keeps working later, when the store
    // holds two loads.
    EXPECT_EQ(get_csv_variable("v", &f).as_array(), f.get("v"));
    read_csv_file(path, {}, std::string("other"));
    EXPECT_EQ(get_csv_variable("t", std::string("other")).as_array().size(), 2u);
    EXPECT_EQ(message_of([] { get_csv_variable("v"); }),
              "Multiple loads in DATA_VECTORS; pass a store key. Keys: ['run_1', 'other']");
    EXPECT_EQ(message_of([] { get_csv_variable("v", std::string("nope")); }),
              "Store key 'nope' not found. Keys: ['run_1', 'other']");
    EXPECT_EQ(message_of([] { get_csv_variable("w", std::string("other")); }),
              "Variable 'w' not found. Available: ['t', 'v']");
    EXPECT_EQ(message_of([&] { get_csv_variable("w", &f); }), "Variable 'w' not found. Available: ['t', 'v']");
    // An empty store has its own message, which tells the user to read a file first instead of
    // listing no keys.
    clear_data_vectors();
    EXPECT_EQ(message_of([] { get_csv_variable("v"); }), "No CSV data in memory. Call read_csv_file(...) first.");
    read_csv_file(path, {}, std::nullopt, false);
    EXPECT_TRUE(DATA_VECTORS().empty());
}

// b.csv is written before a.csv so that the expected order cannot come from the order of creation.
TEST_F(CsvStore, LoadingAFolderReadsMatchingFilesInPathOrder) {
    write("b.csv", "x\n1\n");
    write("a.csv", "x\n2\n");
    write("notes.txt", "x\n3\n");
    write("sub/c.csv", "x\n4\n");
    std::filesystem::create_directories(dir() / "folder.csv");  // a folder is never read as a file
    const auto flat = load_csv_files(dir());
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].path, dir() / "a.csv");
    EXPECT_EQ(DATA_VECTORS().keys(), (Names{"a", "b"}));
    // The recursive search adds sub/c.csv to the two files at the top, while folder.csv matches
    // the pattern but is still skipped.
    const auto deep = load_csv_files(dir(), "*.csv", true);
    ASSERT_EQ(deep.size(), 3u);
    EXPECT_EQ(deep[2].path, dir() / "sub" / "c.csv");
    EXPECT_EQ(load_csv_files(dir(), "*.txt").size(), 1u);
    // A path to one file is accepted in place of a folder and gives a list of one.
    EXPECT_EQ(load_csv_files(dir() / "b.csv").size(), 1u);
    // Finding no match is an error rather than an empty list, so a mistyped pattern is noticed.
    EXPECT_EQ(message_of([&] { load_csv_files(dir(), "*.dat"); }),
              "No CSV files matching '*.dat' under " + dir().string());
    EXPECT_EQ(message_of([&] { load_csv_files(dir() / "none"); }), "Path not found: " + (dir() / "none").string());
}

}  // namespace
}  // namespace kaldex
