// A file read without registering and registered afterwards (as the application does once it
// accepts a read made on a worker) leaves the store exactly as a registering read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kaldex/store.h"
#include "signals/signal_file.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

const fs::path FIXTURES = TAVREL_FIXTURES_DIR;

TEST(RegisterSignal, MatchesWhatEachReaderRegisters) {
    // The process id in the name keeps test runs at the same time from writing to each other's
    // file.
    const fs::path raw = fs::temp_directory_path() / ("tavrel-register-" + std::to_string(::getpid()) + ".sig");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any read. The file holds twelve bytes of value 3 and no header, which is why the reads below
    // pass a rate.
    std::ofstream(raw, std::ios::binary) << std::string(12, '\3');
    const fs::path files[] = {
        FIXTURES / "hdf5" / "table.h5",
        FIXTURES / "hdf5" / "tree.h5",
        FIXTURES / "hdf5" / "deep.h5",
        FIXTURES / "mat" / "numeric_v5.mat",
        FIXTURES / "mat" / "signals_v73.mat",
        FIXTURES / "mat" / "nested_v5.mat",
        FIXTURES / "csv" / "pandas_table.csv",
        FIXTURES / "parquet" / "codec_snappy.parquet",
        raw,
    };
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        kaldex::clear_data_vectors();
        read_signal_file(file, {.fs = 250.0});
        // This must be a copy, since the store is cleared before the second read and a reference
        // would then show the later content.
        const kaldex::VectorStoreTable by_reader = kaldex::DATA_VECTORS();
        ASSERT_EQ(by_reader.size(), 1u);

        kaldex::clear_data_vectors();
        const LoadedSignal loaded = read_signal_file(file, {.fs = 250.0, .register_vectors = false});
        // Checks that the second read stored nothing by itself, so that whatever is found below
        // comes from register_signal.
        EXPECT_TRUE(kaldex::DATA_VECTORS().empty());
        register_signal(loaded);
        const kaldex::VectorStoreTable& registered = kaldex::DATA_VECTORS();
        ASSERT_EQ(registered.keys(), by_reader.keys());
        const kaldex::StoreEntry& expected = by_reader.front().second;
        const kaldex::StoreEntry& actual = registered.front().second;
        // Equal keys are required first: find() in the loop below is dereferenced without a check,
        // which relies on each expected name being present.
        ASSERT_EQ(actual.keys(), expected.keys());
        // Without this, two empty entries would compare as equal and the loop would check nothing.
        EXPECT_FALSE(actual.empty());
        for (const auto& [name, value] : expected) EXPECT_TRUE(*actual.find(name) == value) << name;
    }
    kaldex::clear_data_vectors();
    fs::remove(raw);
}

}  // namespace
}  // namespace tavrel
