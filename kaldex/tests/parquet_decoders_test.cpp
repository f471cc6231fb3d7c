// Parquet decoders on bytes built from the format's own description, for what no fixture
// writer produces (DELTA_BYTE_ARRAY, INT96, FLOAT16, the legacy LZ4 framing) and for hostile
// input to the lowest layers (compression bombs, deep metadata, RLE runs).
#include <random>

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include "kaldex/column.h"
#include "kaldex/errors.h"
#include "parquet/compression.h"
#include "parquet/leaf_kind.h"
#include "parquet/leaf_values.h"
#include "parquet/rle_hybrid.h"
#include "parquet/thrift_compact.h"
#include "parquet/value_decoders.h"

namespace kaldex::detail {
namespace {

// Taking int lets the tests write values such as 0x80 in braces without a narrowing error.
std::vector<std::uint8_t> bytes(std::initializer_list<int> v) {
    std::vector<std::uint8_t> out;
    for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

SchemaNode leaf(PhysicalType type, std::int32_t length = 0, LogicalType::Kind logical = LogicalType::Kind::None) {
    SchemaNode n;
    n.element.type = type;
    n.element.type_length = length;
    n.element.logical.kind = logical;
    return n;
}

// The prefix lengths change by +2, -2, +3. Less the minimum delta -2 (0x03 in zigzag form) they
// are 4, 0, 5, which in three bits each, lowest first, give 0x44 0x01. The suffix lengths start at
// 4 and change by -2, +4, -1, so 0, 6, 1 give 0x70. A miniblock of 32 values at three bits fills
// 12 bytes, hence the zeros.
TEST(ParquetDecoders, DeltaByteArraySharesPrefixes) {
    // axis, axle, babble, babyhood: prefix lengths 0 2 0 3 and suffix lengths 4 2 6 5, each
    // DELTA_BINARY_PACKED in one block of 128 with four miniblocks (only the first stored).
    auto data = bytes({0x80, 0x01, 0x04, 0x04, 0x00, 0x03, 3, 0, 0, 0, 0x44, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0x80, 0x01, 0x04, 0x04, 0x08, 0x03, 3, 0, 0, 0, 0x70, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The suffixes follow without separators: "axis", "le", "babble", "yhood". The second value is
    // "ax" from axis plus "le", and the fourth is "bab" from babble plus "yhood".
    const std::string suffixes = "axislebabbleyhood";
    data.insert(data.end(), suffixes.begin(), suffixes.end());
    PhysicalValues out = empty_values(PhysicalType::ByteArray);
    ByteCursor in(data);
    decode_values(Encoding::DeltaByteArray, in, LeafType{PhysicalType::ByteArray, 0}, nullptr, 4, out);
    const auto& v = std::get<ByteArrays>(out);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v.at(0), "axis");
    EXPECT_EQ(v.at(1), "axle");
    EXPECT_EQ(v.at(2), "babble");
    EXPECT_EQ(v.at(3), "babyhood");
    // The unused rest of each miniblock has to be consumed too, or the cursor would stop short of
    // the end.
    EXPECT_TRUE(in.at_end());
}

// Both length streams hold one value, stored in the header as 0x02, zigzag for 1, so no block
// follows either header.
TEST(ParquetDecoders, DeltaPrefixLongerThanPreviousValueIsCorrupt) {
    // One value whose prefix length (1) exceeds the empty previous value.
    auto data = bytes({0x80, 0x01, 0x04, 0x01, 0x02, 0x80, 0x01, 0x04, 0x01, 0x02, 'x'});
    PhysicalValues out = empty_values(PhysicalType::ByteArray);
    ByteCursor in(data);
    EXPECT_THROW(decode_values(Encoding::DeltaByteArray, in, LeafType{PhysicalType::ByteArray, 0}, nullptr, 1, out),
                 Error);
}

TEST(ParquetDecoders, DeltaWidthsPastSixtyFourBitsAreCorrupt) {
    // Two values in a block of 128 with four miniblocks, the first 65 bits wide.
    const auto data = bytes({0x80, 0x01, 0x04, 0x02, 0x00, 0x00, 65, 0, 0, 0});
    // Both integer types are tried, since the width is read from the data and must be checked
    // whatever the output type is.
    for (const PhysicalType type : {PhysicalType::Int32, PhysicalType::Int64}) {
        PhysicalValues out = empty_values(type);
        ByteCursor in(data);
        EXPECT_THROW(decode_values(Encoding::DeltaBinaryPacked, in, LeafType{type, 0}, nullptr, 2, out), Error);
    }
}

TEST(ParquetDecoders, Int96AndFloat16BecomeDateTimesAndReals) {
    // 2024-01-02T03:04:05.123456789: Julian day 2460312, nanoseconds of the day in the first
    // eight bytes.
    const std::uint64_t nanos = (3 * 3600 + 4 * 60 + 5) * 1'000'000'000ULL + 123'456'789ULL;
    PhysicalValues int96 =
        std::vector<Int96>{{static_cast<std::uint32_t>(nanos), static_cast<std::uint32_t>(nanos >> 32), 2460312}};
    // Julian day 2440588 is 1970-01-01, so 2460312 is day 19724 of the Unix epoch; the nanoseconds
    // of the day are added to that.
    const Array t = leaf_array(leaf_kind(leaf(PhysicalType::Int96)), std::move(int96));
    EXPECT_EQ(t.dtype(), DType::DateTime);
    EXPECT_EQ(t.values<std::int64_t>()[0], 19724LL * 86'400'000'000'000LL + static_cast<std::int64_t>(nanos));

    ByteArrays halves;
    // The length is given because the first byte is zero and would end a C string. Read low byte
    // first, the pairs are 0x3c00 and 0xc000.
    halves.push(std::string("\x00\x3c", 2));  // 1.0
    halves.push(std::string("\x00\xc0", 2));  // -2.0
    const Array h =
        leaf_array(leaf_kind(leaf(PhysicalType::FixedLenByteArray, 2, LogicalType::Kind::Float16)), std::move(halves));
    EXPECT_EQ(h.dtype(), DType::Float16);
    // The leaf array keeps the half-precision type; turning the column into a vector is what
    // widens it to doubles.
    EXPECT_EQ(column_to_vector(ParsedColumn{h, {}}), Array::from_doubles({1.0, -2.0}));
}

TEST(ParquetDecoders, LegacyLz4FramingAndBareBlocks) {
    std::vector<std::uint8_t> raw(5000);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i % 251);
    const auto block = compress(Codec::Lz4Raw, raw);
    std::vector<std::uint8_t> framed;
    // The legacy frame puts two big-endian 32-bit sizes before the block, the raw size first and
    // then the compressed one. 5000 is 0x1388, so the frame starts 00 00 13 88.
    for (std::uint32_t n : {static_cast<std::uint32_t>(raw.size()), static_cast<std::uint32_t>(block.size())}) {
        for (int s = 24; s >= 0; s -= 8) framed.push_back(static_cast<std::uint8_t>(n >> s));
    }
    framed.insert(framed.end(), block.begin(), block.end());
    EXPECT_EQ(decompress(Codec::Lz4, framed, raw.size()), raw);
    // The same codec value must also accept a block without that frame.
    EXPECT_EQ(decompress(Codec::Lz4, block, raw.size()), raw);
    EXPECT_THROW(decompress(Codec::Lz4, framed, raw.size() + 1), Error);
}

TEST(ParquetDecoders, CompressionBombsAreRefusedBeforeAllocation) {
    std::vector<std::uint8_t> zeros(1 << 16, 0);
    for (Codec codec : {Codec::Snappy, Codec::Gzip, Codec::Zstd, Codec::Lz4Raw, Codec::Brotli}) {
        SCOPED_TRACE(codec_name(codec));
        const auto packed = compress(codec, zeros);
        EXPECT_EQ(decompress(codec, packed, zeros.size()), zeros);
        EXPECT_THROW(decompress(codec, packed, zeros.size() + 1), Error);
        // A declared size of 2^40 bytes has to end in the library's Error; an attempt to allocate
        // it would fail in some other way.
        EXPECT_THROW(decompress(codec, packed, std::size_t{1} << 40), Error);
        auto damaged = packed;
        // Half a stream is refused even though the declared size is the true one.
        damaged.resize(damaged.size() / 2);
        EXPECT_THROW(decompress(codec, damaged, zeros.size()), Error);
    }
}

TEST(ParquetDecoders, GzipPagesOfOneOrSeveralMembersOrAZlibHeader) {
    std::vector<std::uint8_t> raw(20000);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 % 253);
    const std::span<const std::uint8_t> half(raw.data(), raw.size() / 2);
    const auto first = compress(Codec::Gzip, half), second = compress(Codec::Gzip, std::span(raw).subspan(half.size()));
    // Gzip members may simply follow one another, so the decoder has to go on after the first
    // ends, with 10000 of the 20000 bytes done.
    std::vector<std::uint8_t> members = first;
    members.insert(members.end(), second.begin(), second.end());
    std::vector<std::uint8_t> zlib_form(compressBound(static_cast<uLong>(raw.size())));
    uLongf zlib_size = static_cast<uLongf>(zlib_form.size());
    // The leading :: picks zlib's own compress, which writes a zlib header, over the compress of
    // this namespace.
    ASSERT_EQ(::compress(zlib_form.data(), &zlib_size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    zlib_form.resize(zlib_size);
    for (const auto& page : {compress(Codec::Gzip, raw), members, zlib_form}) {
        EXPECT_EQ(decompress(Codec::Gzip, page, raw.size()), raw);
        EXPECT_THROW(decompress(Codec::Gzip, page, raw.size() - 1), Error);
        EXPECT_THROW(decompress(Codec::Gzip, page, raw.size() + 1), Error);
    }
    auto wrong_crc = members;
    // A gzip member ends with a 4-byte CRC-32 and a 4-byte length, so the checksum starts 8 bytes
    // before its end. Damage there must be noticed although a sound member follows.
    wrong_crc[first.size() - 8] ^= 1;  // the first member's CRC-32
    EXPECT_THROW(decompress(Codec::Gzip, wrong_crc, raw.size()), Error);
}

// Streams whose size only their end tells: one that goes on past the page's declared size is not
// of that size, however the output fills.
TEST(ParquetDecoders, StreamsLongerOrShorterThanDeclaredAreRefused) {
    std::vector<std::uint8_t> raw(300000);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 % 253);
    std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
    // Without the content size in the frame header, the decoder cannot compare it with the
    // declared size beforehand and has to find out while decoding.
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 0);
    ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1);
    std::vector<std::uint8_t> unsized(ZSTD_compressBound(raw.size()));
    unsized.resize(ZSTD_compress2(cctx.get(), unsized.data(), unsized.size(), raw.data(), raw.size()));
    // Confirms that the frame really lacks its size; otherwise the loop below would test the easy
    // case.
    ASSERT_EQ(ZSTD_getFrameContentSize(unsized.data(), unsized.size()), ZSTD_CONTENTSIZE_UNKNOWN);
    const std::pair<Codec, std::vector<std::uint8_t>> pages[] = {{Codec::Zstd, unsized},
                                                                 {Codec::Brotli, compress(Codec::Brotli, raw)}};
    for (const auto& [codec, page] : pages) {
        SCOPED_TRACE(codec_name(codec));
        EXPECT_EQ(decompress(codec, page, raw.size()), raw);
        // The sizes fall short by one byte, by 4096 and by most of the data, and the last is one
        // byte too large, so the output fills at different points of the stream.
        for (std::size_t declared : {raw.size() - 1, raw.size() - 4096, std::size_t{4096}, raw.size() + 1})
            EXPECT_THROW(decompress(codec, page, declared), Error) << declared;
    }
}

TEST(ParquetDecoders, DeepOrLyingMetadataIsCorrupt) {
    std::vector<std::uint8_t> deep(200, 0x1c);  // struct field inside struct field ...
    ByteCursor in(deep);
    CompactReader r(in);
    EXPECT_THROW(r.read_struct([](int, CompactType) { return false; }), Error);

    // 0x19 opens a list field. In 0xf5 the high half 15 says that the count follows as a varint,
    // and the low half gives the element type. No elements come after the count, so trusting it
    // would mean a huge loop or allocation.
    auto long_list = bytes({0x19, 0xf5, 0xff, 0xff, 0xff, 0x0f});  // a list of 2^32-1 integers
    ByteCursor list_in(long_list);
    CompactReader lr(list_in);
    EXPECT_THROW(lr.read_struct([](int, CompactType) { return false; }), Error);
}

TEST(ParquetDecoders, RleHybridRoundTripsAndCutsLongRuns) {
    std::mt19937 rng(7);
    for (int width : {1, 3, 8, 13, 20}) {
        std::vector<std::uint32_t> values(1000);
        // Stretches of 50 random values alternate with stretches of one repeated value, so the
        // encoder meets data for both of its forms. The remainder keeps each value within the
        // width: 5 becomes 1 at width 1.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = (i / 50) % 2 ? 5 % (1u << width) : rng() % (1u << width);
        const auto encoded = encode_rle_hybrid(values, width);
        std::vector<std::uint32_t> back(values.size());
        decode_rle_hybrid(ByteCursor(encoded), width, values.size(), back.data());
        EXPECT_EQ(back, values) << width;
    }
    // The varint is 0xfffffffe. Its low bit is clear, which marks a run, and the other bits give
    // the length.
    const auto run = bytes({0xfe, 0xff, 0xff, 0xff, 0x0f, 0x01});  // a run of 2^31-1 ones
    std::vector<std::uint32_t> three(3);
    // The run is cut at the three values asked for; writing more would overrun the output.
    decode_rle_hybrid(ByteCursor(run), 1, 3, three.data());
    EXPECT_EQ(three, (std::vector<std::uint32_t>{1, 1, 1}));
    std::vector<std::uint32_t> more(10);
    // The header 0x04 is a run of two, fewer than the ten values asked for, and the data ends
    // there.
    EXPECT_THROW(decode_rle_hybrid(ByteCursor(bytes({0x04, 0x01})), 1, 10, more.data()), Error);
}

}  // namespace
}  // namespace kaldex::detail

namespace kaldex::detail {
namespace {

TEST(ParquetDecoders, DictionaryIndicesCannotMultiplyTextWithoutBound) {
    ByteArrays entry;
    entry.push(std::string(1 << 20, 'x'));
    const PhysicalValues dictionary = entry;
    // Bit width 1, then one RLE run of 2^20 zeros: a terabyte of text from six bytes.
    const auto data = bytes({0x01, 0x80, 0x80, 0x80, 0x01, 0x00});
    // The header bytes 0x80 0x80 0x80 0x01 are the varint 2^21; a clear low bit marks a run and
    // halving gives 2^20. Each index 0 picks the entry of 2^20 bytes, so the total must be
    // limited, not just the number of values.
    PhysicalValues out = empty_values(PhysicalType::ByteArray);
    ByteCursor in(data);
    EXPECT_THROW(decode_values(Encoding::RleDictionary, in, LeafType{PhysicalType::ByteArray, 0}, &dictionary,
                               std::size_t{1} << 20, out),
                 Error);
}

}  // namespace
}  // namespace kaldex::detail

namespace kaldex::detail {
namespace {

TEST(ParquetDecoders, OldBitPackedLevelsReadFromTheHighBit) {
    // The format's own example: 0 to 7 in three bits, most significant bit first.
    const auto data = bytes({0b00000101, 0b00111001, 0b01110111});
    std::vector<std::uint8_t> out(8);
    // Eight values of three bits are 24 bits, so the call reports 3 bytes used.
    EXPECT_EQ(decode_msb_bit_packed(data, 3, 8, out.data()), 3u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // A ninth value would need 27 bits, more than the three bytes hold.
    EXPECT_THROW(decode_msb_bit_packed(data, 3, 9, out.data()), Error);
}

}  // namespace
}  // namespace kaldex::detail
