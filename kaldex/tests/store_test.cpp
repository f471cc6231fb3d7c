/*
 * Tests the in-memory store that readers register their vectors in, and the path helpers. Entries
 * are built by hand and registered under a key, then looked up by variable name, with or without
 * that key, so no file is read. The store outlives a single test, so the fixture clears it before
 * and after.
 */
#include <gtest/gtest.h>

#include "kaldex/errors.h"
#include "kaldex/paths.h"
#include "kaldex/records.h"
#include "kaldex/store.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::message_of;

class VectorStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { clear_data_vectors(); }
    void TearDown() override { clear_data_vectors(); }
};

// Gives each name its own array of two samples, which is why the lookups below expect a size of 2.
StoreEntry entry_of(std::initializer_list<std::string> names) {
    StoreEntry e;
    for (const auto& n : names) e.insert_or_assign(n, Value(Array::from_doubles({1.0, 2.0})));
    return e;
}

TEST_F(VectorStoreTest, LookupWithoutSourceNeedsExactlyOneEntry) {
    EXPECT_EQ(message_of([] { get_data_vector("x"); }),
              "No Parquet data in memory. Call read_parquet_file(...) first.");
    register_entry("a", entry_of({"x"}));
    EXPECT_EQ(get_data_vector("x").as_array().size(), 2u);
    EXPECT_EQ(message_of([] { get_data_vector("y"); }), "Variable 'y' not found. Available: ['x']");
    // With a second entry the key becomes compulsory, even though x exists in just one of them:
    // the lookup does not search across entries.
    register_entry("b", entry_of({"y"}));
    EXPECT_EQ(message_of([] { get_data_vector("x"); }),
              "Multiple loads in DATA_VECTORS; pass a store key. Keys: ['a', 'b']");
    EXPECT_EQ(get_data_vector("y", std::string("b")).as_array().size(), 2u);
    EXPECT_EQ(message_of([] { get_data_vector("y", std::string("c")); }), "Store key 'c' not found. Keys: ['a', 'b']");
}

TEST_F(VectorStoreTest, LookupInATableRecord) {
    ParquetDataFile table;
    // The record is filled by hand, so the samples and the list of names have to be kept in step
    // here.
    table.variables.insert_or_assign("v", Array::from_doubles({3.0}));
    table.variable_names = {"v"};
    EXPECT_EQ(get_data_vector("v", &table).as_array().values<double>()[0], 3.0);
    EXPECT_EQ(message_of([&] { get_data_vector("w", &table); }), "Variable 'w' not found. Available: ['v']");
}

TEST_F(VectorStoreTest, ReRegisteringReplacesAndClearingIsSilent) {
    register_entry("a", entry_of({"x", "y"}));
    register_entry("b", entry_of({"z"}));
    // The new entry replaces the old one whole, so x and y are gone rather than merged with w, and
    // a keeps its place before b.
    register_entry("a", entry_of({"w"}));
    EXPECT_EQ(DATA_VECTORS().keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(DATA_VECTORS().at("a").keys(), (std::vector<std::string>{"w"}));
    // Clearing an unknown key does nothing and raises no error.
    clear_data_vectors(std::string("missing"));
    clear_data_vectors(std::string("a"));
    EXPECT_EQ(DATA_VECTORS().keys(), (std::vector<std::string>{"b"}));
    clear_data_vectors();
    EXPECT_TRUE(DATA_VECTORS().empty());
}

TEST_F(VectorStoreTest, StoreEntriesShareSamplesWithRecords) {
    const Array a = Array::from_doubles({1.0, 2.0, 3.0});
    StoreEntry e;
    e.insert_or_assign("a", Value(a));
    register_entry("k", e);
    // Comparing the pointers, not the values, proves that registering made no copy of the samples.
    EXPECT_EQ(DATA_VECTORS().at("k").at("a").as_array().store().get(), a.store().get());
}

TEST(PathCheck, NamesTheMissingPath) {
    EXPECT_EQ(message_of([] { check_path("/no/such/thing"); }), "Path not found: /no/such/thing");
    EXPECT_NO_THROW(check_path("/"));
    // Just the last extension is dropped, so rec.tar.gz keeps its .tar.
    EXPECT_EQ(file_stem("/a/b/rec.tar.gz"), "rec.tar");
}

}  // namespace
}  // namespace kaldex
