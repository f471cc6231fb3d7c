/*
 * Turns the encoded bytes of a page into typed values appended to a PhysicalValues variant.
 * decode_values picks the decoder from the page's encoding, and that decoder uses the alternative
 * already held by out to choose or check the element type, so the caller must set it up
 * beforehand. The cursor moves forward as bytes are consumed. The delta decoders share
 * delta_integers, which also supplies the lengths for the two delta byte-array encodings.
 */
#include "parquet/value_decoders.h"

#include <algorithm>
#include <cstring>

#include "kaldex/errors.h"
#include "parquet/rle_hybrid.h"

namespace kaldex::detail {

namespace {

template <class T>
void plain_fixed(ByteCursor& in, std::size_t count, std::vector<T>& out) {
    // Dividing the bytes left, rather than multiplying count, keeps a huge declared count from
    // overflowing past the check.
    if (count > in.remaining() / sizeof(T)) corrupt("a page holds fewer values than it declares");
    // Leaves before memcpy, which must not be given the null pointer that an empty vector may
    // return.
    if (count == 0) return;
    const std::size_t base = out.size();
    out.resize(base + count);
    std::memcpy(out.data() + base, in.take(count * sizeof(T), "plain values").data(), count * sizeof(T));
}

// Values are packed eight to a byte, lowest bit first, and unpacked to one byte each. Ten values
// take two bytes, and value 9 is bit 1 of the second.
void plain_booleans(ByteCursor& in, std::size_t count, std::vector<std::uint8_t>& out) {
    if ((count + 7) / 8 > in.remaining()) corrupt("a page holds fewer values than it declares");
    auto bits = in.take((count + 7) / 8, "plain booleans");
    const std::size_t base = out.size();
    out.resize(base + count);
    for (std::size_t i = 0; i < count; ++i) out[base + i] = (bits[i / 8] >> (i % 8)) & 1;
}

void plain_byte_arrays(ByteCursor& in, std::size_t count, ByteArrays& out) {
    // Each entry has a four-byte length, which bounds the count before anything is reserved.
    if (count > in.remaining() / 4) corrupt("a page holds fewer values than it declares");
    out.ends.reserve(out.ends.size() + count);
    // What remains after the four-byte lengths is the most that the strings can occupy. The check
    // above keeps this subtraction from going below zero.
    out.bytes.reserve(out.bytes.size() + in.remaining() - 4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t n = in.fixed<std::uint32_t>("a byte-array length");
        out.push(as_chars(in.take(n, "a byte array")));
    }
}

void plain_fixed_arrays(ByteCursor& in, std::size_t width, std::size_t count, ByteArrays& out) {
    // Must come before the division by width below. A negative type_length has become a huge width
    // by now, so the next check refuses it for any non-zero count.
    if (width == 0) corrupt("a fixed-length byte array has no length");
    if (count > in.remaining() / width) corrupt("a page holds fewer values than it declares");
    out.ends.reserve(out.ends.size() + count);
    for (std::size_t i = 0; i < count; ++i) out.push(as_chars(in.take(width, "a fixed-length byte array")));
}

/// DELTA_BINARY_PACKED integers (wrapping arithmetic in 64 bits, as the encoding defines).
std::vector<std::uint64_t> delta_integers(ByteCursor& in, std::size_t count, int max_width) {
    const std::uint64_t block_size = in.varint("a delta block size");
    const std::uint64_t miniblocks = in.varint("a delta miniblock count");
    const std::uint64_t total = in.varint("a delta value count");
    std::uint64_t value = static_cast<std::uint64_t>(in.zigzag("a delta first value"));
    // These limits make the arithmetic below exact: per_mini is a non-zero multiple of 32, so a
    // miniblock of any bit width fills whole bytes. A block of 128 values in 4 miniblocks gives 32
    // values each, and at width 3 each takes 12 bytes.
    if (block_size == 0 || block_size % 128 != 0 || block_size > (1u << 20) || miniblocks == 0 ||
        block_size % miniblocks != 0 || (block_size / miniblocks) % 32 != 0)
        corrupt("a delta-encoded block header is invalid");
    // A larger total is accepted, but only the first count values are produced.
    if (total < count) corrupt("a delta-encoded page holds fewer values than it declares");
    const std::size_t per_mini = static_cast<std::size_t>(block_size / miniblocks);
    std::vector<std::uint64_t> out;
    // The reservation is capped by the bytes left, so a large count alone cannot force a large
    // allocation. It is no limit on the result: miniblocks of width 0 hold many values in no
    // bytes, and the vector then grows as needed.
    out.reserve(std::min<std::size_t>(count, in.remaining() * 8 + 1));
    if (count == 0) return out;
    // The first value sits in the header, not in a block, so a page with one value needs no block
    // at all.
    out.push_back(value);
    std::vector<std::uint64_t> deltas(per_mini);
    while (out.size() < count) {
        const std::uint64_t min_delta = static_cast<std::uint64_t>(in.zigzag("a delta minimum"));
        // One width byte is present for each miniblock, including those at the end that hold no
        // values.
        auto widths = in.take(static_cast<std::size_t>(miniblocks), "delta bit widths");
        // Stopping at count leaves the cursor just behind the last miniblock used. The byte-array
        // decoders rely on this, because their next section starts there.
        for (std::size_t m = 0; m < miniblocks && out.size() < count; ++m) {
            const int width = widths[m];
            if (width > max_width) corrupt("a delta bit width is too large");
            const std::size_t bytes = per_mini * static_cast<std::size_t>(width) / 8;
            unpack_bits(in.take(bytes, "a delta miniblock"), width, per_mini, deltas.data());
            // The last miniblock is unpacked in full, and the padding beyond count is dropped
            // here.
            const std::size_t take = std::min(per_mini, count - out.size());
            for (std::size_t k = 0; k < take; ++k) {
                // Each stored delta is an offset from the block's minimum. With value 7, minimum
                // -2 and stored delta 5, the next value is 10; the negative minimum works because
                // unsigned addition wraps.
                value += min_delta + deltas[k];
                out.push_back(value);
            }
        }
    }
    return out;
}

/// Appends the integers reduced modulo 2^(bits of T).
template <class T>
void append_integers(const std::vector<std::uint64_t>& src, std::vector<T>& out) {
    const std::size_t base = out.size();
    out.resize(base + src.size());
    // The cast keeps the low bits, so a 64-bit sum of 4294967295 becomes -1 in an int32_t column.
    for (std::size_t i = 0; i < src.size(); ++i) out[base + i] = static_cast<T>(src[i]);
}

// The cap of 32 applies to the packed deltas, not to the sums. A sum can still wrap to a huge
// number, so callers must compare each length with the data at hand before using it.
std::vector<std::uint64_t> delta_lengths(ByteCursor& in, std::size_t count) {
    return delta_integers(in, count, 32);
}

// Stream k holds byte k of every value, one stream after another. With three floats, byte 1 of
// value 2 is read from position 1 * 3 + 2 = 5 and written to position 2 * 4 + 1 = 9.
template <class T>
void split_streams(ByteCursor& in, std::size_t count, std::vector<T>& out) {
    if (count > in.remaining() / sizeof(T)) corrupt("a page holds fewer values than it declares");
    auto bytes = in.take(count * sizeof(T), "split streams");
    const std::size_t base = out.size();
    out.resize(base + count);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + base);
    for (std::size_t k = 0; k < sizeof(T); ++k)
        for (std::size_t i = 0; i < count; ++i) dst[i * sizeof(T) + k] = bytes[k * count + i];
}

}  // namespace

// The alternative in out selects the layout, and a byte vector stands for booleans. The leaf is
// consulted only to tell fixed-length byte arrays from those with length prefixes.
void decode_plain(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out) {
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ByteArrays>) {
                if (leaf.type == PhysicalType::FixedLenByteArray)
                    plain_fixed_arrays(in, static_cast<std::size_t>(leaf.type_length), count, v);
                else
                    plain_byte_arrays(in, count, v);
            } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
                plain_booleans(in, count, v);
            } else {
                plain_fixed(in, count, v);
            }
        },
        out);
}

void decode_dictionary_indices(ByteCursor& in, const PhysicalValues& dictionary, std::size_t count,
                               PhysicalValues& out) {
    // The page's index data starts with one byte giving the bit width of the indices, ahead of the
    // RLE runs.
    const int width = in.byte("a dictionary index width");
    if (width > 32) corrupt("a dictionary index width is out of range");
    if (count > 0 && value_count(dictionary) == 0) corrupt("dictionary indices refer to an empty dictionary");
    // Bounded by the page: an RLE run could claim any length, but the page's value count is
    // already checked against the chunk, and one index is four bytes.
    std::vector<std::uint32_t> indices(count);
    decode_rle_hybrid(in, width, count, indices.data());
    append_indexed(out, dictionary, indices.data(), count);
}

// The leaf type and the alternative in out must agree, as std::get throws std::bad_variant_access
// otherwise.
void decode_delta_binary_packed(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out) {
    // INT32 deltas may take up to 64 bits too: writers compute them in 64 bits, so a jump across
    // the 32-bit range (hashes, ids, uint32 counters) needs 33. The format's arithmetic wraps, so
    // the 64-bit sums reduced modulo 2^32 are the values.
    if (leaf.type == PhysicalType::Int32)
        append_integers(delta_integers(in, count, 64), std::get<std::vector<std::int32_t>>(out));
    else if (leaf.type == PhysicalType::Int64)
        append_integers(delta_integers(in, count, 64), std::get<std::vector<std::int64_t>>(out));
    else
        corrupt("DELTA_BINARY_PACKED is used for a column that is not an integer column");
}

void decode_delta_length_byte_array(ByteCursor& in, std::size_t count, PhysicalValues& out) {
    auto* arrays = std::get_if<ByteArrays>(&out);
    if (!arrays) corrupt("DELTA_LENGTH_BYTE_ARRAY is used for a column that is not a byte-array column");
    // All lengths are stored ahead of all the bytes, so they have to be decoded first; that leaves
    // the cursor at the first string.
    const auto lengths = delta_lengths(in, count);
    for (std::uint64_t n : lengths) {
        // Compared in 64 bits before the cast, so a wrapped length is refused rather than
        // shortened.
        if (n > in.remaining()) corrupt("a delta-length byte array runs past the end of its data");
        arrays->push(as_chars(in.take(static_cast<std::size_t>(n), "a byte array")));
    }
}

// Each value is a prefix of the one before plus a suffix of its own. The prefix lengths come
// first, then the suffix lengths, then the suffix bytes. After "abcd", prefix length 2 and suffix
// "xy" give "abxy".
void decode_delta_byte_array(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out) {
    auto* arrays = std::get_if<ByteArrays>(&out);
    if (!arrays) corrupt("DELTA_BYTE_ARRAY is used for a column that is not a byte-array column");
    const auto prefixes = delta_lengths(in, count);
    const auto suffixes = delta_lengths(in, count);
    std::string previous, current;
    for (std::size_t i = 0; i < count; ++i) {
        // For the first value previous is empty, so its prefix length has to be 0.
        if (prefixes[i] > previous.size()) corrupt("a delta byte-array prefix is longer than the previous value");
        if (suffixes[i] > in.remaining()) corrupt("a delta byte array runs past the end of its data");
        current.assign(previous, 0, static_cast<std::size_t>(prefixes[i]));
        current.append(as_chars(in.take(static_cast<std::size_t>(suffixes[i]), "a byte-array suffix")));
        if (leaf.type == PhysicalType::FixedLenByteArray &&
            current.size() != static_cast<std::size_t>(leaf.type_length))
            corrupt("a fixed-length byte array has the wrong length");
        arrays->push(current);
        // Swapping keeps both string buffers for reuse. It must follow the push, since current
        // then holds the older value.
        previous.swap(current);
    }
}

void decode_byte_stream_split(ByteCursor& in, const LeafType& leaf, std::size_t count, PhysicalValues& out) {
    std::visit(
        [&](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, ByteArrays>) {
                const std::size_t width = static_cast<std::size_t>(leaf.type_length);
                // Also protects the division by width that follows.
                if (leaf.type != PhysicalType::FixedLenByteArray || width == 0)
                    corrupt("BYTE_STREAM_SPLIT is used for a variable-length column");
                if (count > in.remaining() / width) corrupt("a page holds fewer values than it declares");
                auto bytes = in.take(count * width, "split streams");
                std::string value(width, '\0');
                for (std::size_t i = 0; i < count; ++i) {
                    // Gathers one value from its streams: with count 3, byte k of value i lies at
                    // k * 3 + i. The string is overwritten in full each time, so one buffer serves
                    // for all values.
                    for (std::size_t k = 0; k < width; ++k) value[k] = static_cast<char>(bytes[k * count + i]);
                    v.push(value);
                }
            } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>> ||
                                 std::is_same_v<T, std::vector<Int96>>) {
                corrupt("BYTE_STREAM_SPLIT is used for a column type it does not support");
            } else {
                split_streams(in, count, v);
            }
        },
        out);
}

void decode_rle_booleans(ByteCursor& in, std::size_t count, PhysicalValues& out) {
    auto* bools = std::get_if<std::vector<std::uint8_t>>(&out);
    if (!bools) corrupt("RLE values are used for a column that is not boolean");
    const std::uint32_t length = in.fixed<std::uint32_t>("an RLE length");
    std::vector<std::uint32_t> bits(count);
    // The decoder gets a cursor over just the announced bytes, so in ends up behind the whole
    // section however much of it the runs use. Width 1 keeps each result at 0 or 1, which fits the
    // narrower output bytes.
    decode_rle_hybrid(ByteCursor(in.take(length, "RLE booleans")), 1, count, bits.data());
    bools->insert(bools->end(), bits.begin(), bits.end());
}

// The dictionary may be null unless the encoding is one of the two dictionary kinds, which are
// decoded alike.
void decode_values(Encoding encoding, ByteCursor& in, const LeafType& leaf, const PhysicalValues* dictionary,
                   std::size_t count, PhysicalValues& out) {
    switch (encoding) {
        case Encoding::Plain:
            decode_plain(in, leaf, count, out);
            return;
        case Encoding::PlainDictionary:
        case Encoding::RleDictionary:
            if (!dictionary) corrupt("a dictionary-encoded page comes without a dictionary page");
            decode_dictionary_indices(in, *dictionary, count, out);
            return;
        case Encoding::DeltaBinaryPacked:
            decode_delta_binary_packed(in, leaf, count, out);
            return;
        case Encoding::DeltaLengthByteArray:
            decode_delta_length_byte_array(in, count, out);
            return;
        case Encoding::DeltaByteArray:
            decode_delta_byte_array(in, leaf, count, out);
            return;
        case Encoding::ByteStreamSplit:
            decode_byte_stream_split(in, leaf, count, out);
            return;
        // As a value encoding, RLE is accepted for booleans only; decode_rle_booleans refuses
        // other columns.
        case Encoding::Rle:
            decode_rle_booleans(in, count, out);
            return;
        // An encoding not listed is reported as unsupported, which callers can tell apart from
        // corrupt data.
        default:
            fail(ErrorKind::Unsupported,
                 "Parquet value encoding " + std::to_string(static_cast<int>(encoding)) + " is not supported.");
    }
}

}  // namespace kaldex::detail
