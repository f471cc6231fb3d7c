// Damaged Parquet files: wrong magic, truncation anywhere, lying lengths and counts, and random
// byte damage must end in a kaldex::Error (or a correct read), never a crash or another failure.
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "kaldex/errors.h"
#include "kaldex/parquet.h"
#include "parquet/byte_cursor.h"
#include "parquet/metadata.h"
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

/// The file with its metadata changed by edit and written back in its place.
std::string with_metadata(const std::string& file, const std::function<void(detail::FileMetaData&)>& edit) {
    std::uint32_t length = 0;
    std::memcpy(&length, file.data() + file.size() - 8, 4);
    const std::size_t start = file.size() - 8 - length;
    detail::ByteCursor in(reinterpret_cast<const std::uint8_t*>(file.data()) + start, length);
    detail::FileMetaData meta = detail::parse_file_metadata(in);
    edit(meta);
    const auto footer = detail::serialize_file_metadata(meta);
    const auto new_length = static_cast<std::uint32_t>(footer.size());
    std::string out = file.substr(0, start);
    out.append(reinterpret_cast<const char*>(footer.data()), footer.size());
    out.append(reinterpret_cast<const char*>(&new_length), 4);
    return out + "PAR1";
}

// Row counts that agree with each other but not with the data: the column buffers sized from
// them must neither wrap around nor be written past, and the read ends in a clear error.
TEST(ParquetBadInput, RowCountsBeyondAnyMemoryFail) {
    testing::TempDir dir;
    const std::string good = file_bytes(parquet_fixture("codec_snappy.parquet"));
    for (const std::int64_t claimed : {std::int64_t{1} << 61, (std::int64_t{1} << 61) - 1, std::int64_t{1} << 40}) {
        const std::string bytes = with_metadata(good, [&](detail::FileMetaData& meta) {
            ASSERT_GE(meta.row_groups.size(), 2u);
            meta.num_rows += claimed - meta.row_groups.front().num_rows;
            meta.row_groups.front().num_rows = claimed;
        });
        const auto path = dir.write("rows.parquet", bytes);
        EXPECT_THROW(read_parquet_file(path, std::nullopt, std::nullopt, false), Error) << claimed;
    }
}

}  // namespace
}  // namespace kaldex
