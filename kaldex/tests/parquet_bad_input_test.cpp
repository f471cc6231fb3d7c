// Damaged Parquet files: wrong magic, truncation anywhere, lying lengths and counts, and random
// byte damage must end in a kaldex::Error (or a correct read), never a crash or another failure.
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "kaldex/errors.h"
#include "kaldex/parquet.h"
#include "parquet_expected.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::parquet_fixture;

std::string file_bytes(const std::filesystem::path& path) {
    std::string bytes(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

/// Reads the bytes as a Parquet file; only a successful read or a kaldex::Error may come out.
void expect_read_or_error(const testing::TempDir& dir, const std::string& bytes, const std::string& what) {
    const auto path = dir.write("damaged.parquet", bytes);
    try {
        read_parquet_file(path, std::nullopt, std::nullopt, false);
    } catch (const Error&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": " << e.what();
    }
}

std::string expect_error(const testing::TempDir& dir, const std::string& bytes) {
    const auto path = dir.write("damaged.parquet", bytes);
    try {
        read_parquet_file(path, std::nullopt, std::nullopt, false);
    } catch (const Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(ParquetBadInput, FrameErrorsHaveClearMessages) {
    testing::TempDir dir;
    const std::string good = file_bytes(parquet_fixture("nested.parquet"));
    EXPECT_EQ(expect_error(dir, "PAR1"), "Corrupt Parquet file: the file is too short to be a Parquet file");
    std::string magic = good;
    magic[magic.size() - 1] = 'X';
    EXPECT_EQ(expect_error(dir, magic), "Not a Parquet file: the magic bytes 'PAR1' are missing.");
    std::string lying = good;
    lying[lying.size() - 6] = '\x7f';  // footer length far beyond the file
    EXPECT_EQ(expect_error(dir, lying), "Corrupt Parquet file: the footer length exceeds the file");
}

TEST(ParquetBadInput, EveryTruncationFails) {
    testing::TempDir dir;
    const std::string good = file_bytes(parquet_fixture("nested.parquet"));
    for (std::size_t n = 0; n < good.size(); n += (n + 64 < good.size() ? 7 : 1)) {
        const auto path = dir.write("cut.parquet", good.substr(0, n));
        EXPECT_THROW(read_parquet_file(path, std::nullopt, std::nullopt, false), Error) << n;
    }
}

TEST(ParquetBadInput, RandomDamageNeverEscapesAsAnotherFailure) {
    testing::TempDir dir;
    std::mt19937 rng(20261220);
    for (const char* name : {"types_v2.parquet", "nested.parquet", "codec_snappy.parquet", "pages_v2_zstd.parquet"}) {
        const std::string good = file_bytes(parquet_fixture(name));
        for (int round = 0; round < 150; ++round) {
            std::string bytes = good;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) {
                // Damage the footer more often: its lengths and counts steer everything else.
                const std::size_t footer = std::min<std::size_t>(bytes.size(), 2048);
                const std::size_t at = rng() % 2 ? bytes.size() - 1 - rng() % footer : rng() % bytes.size();
                bytes[at] = static_cast<char>(rng() % 2 ? rng() : bytes[at] ^ (1 << (rng() % 8)));
            }
            expect_read_or_error(dir, bytes, std::string(name) + " round " + std::to_string(round));
        }
    }
}

}  // namespace
}  // namespace kaldex
