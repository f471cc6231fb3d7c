/*
 * Decodes and encodes runs of small integers, and unpacks plain bit-packed data in both bit
 * orders. Both decode_rle_hybrid overloads share decode_hybrid, which reads a varint header per
 * run and then either fills in one repeated value or hands the packed bytes to unpack32.
 * encode_rle_hybrid splits its input into the same two kinds of run and lets HybridEncoder write
 * them in order. Decoders write exactly count values into a buffer the caller has sized.
 */
#include "parquet/rle_hybrid.h"

#include <algorithm>
#include <bit>

namespace kaldex::detail {

// The highest value sets the width: 0 needs 0 bits, 1 needs 1, and 4 needs 3.
int bit_width_of(std::uint64_t max_value) noexcept {
    return static_cast<int>(std::bit_width(max_value));
}

void unpack_bits(std::span<const std::uint8_t> in, int bit_width, std::size_t count, std::uint64_t* out) {
    if (bit_width == 0) {
        std::fill(out, out + count, 0);
        return;
    }
    const std::size_t needed_bits = count * static_cast<std::size_t>(bit_width);
    if ((needed_bits + 7) / 8 > in.size()) corrupt("bit-packed values run past the end of their data");
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask separately.
    const std::uint64_t mask = bit_width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bit_width) - 1;
    std::size_t bit = 0;
    for (std::size_t i = 0; i < count; ++i, bit += static_cast<std::size_t>(bit_width)) {
        std::size_t byte = bit / 8;
        const int shift = static_cast<int>(bit % 8);
        // Gather up to 9 bytes covering the value; the bound check above keeps byte in range.
        std::uint64_t v = 0;
        const std::size_t span_bytes =
            std::min<std::size_t>((static_cast<std::size_t>(shift + bit_width) + 7) / 8, in.size() - byte);
        // v holds eight bytes, so a ninth byte is left for the step after the shift.
        for (std::size_t k = 0; k < span_bytes && k < 8; ++k) v |= std::uint64_t{in[byte + k]} << (8 * k);
        v >>= shift;
        // At width 64 and shift 4 the value spans 68 bits: the first eight bytes leave 60 bits
        // after the shift, and the ninth byte supplies the top four. The shift is at least 1 here,
        // so 64 - shift stays below 64.
        if (shift + bit_width > 64) v |= std::uint64_t{in[byte + 8]} << (64 - shift);
        out[i] = v & mask;
    }
}

std::size_t decode_msb_bit_packed(std::span<const std::uint8_t> in, int bit_width, std::size_t count,
                                  std::uint8_t* out) {
    if (bit_width < 0 || bit_width > 8) corrupt("a level bit width is out of range");
    const std::size_t bytes = (count * static_cast<std::size_t>(bit_width) + 7) / 8;
    if (bytes > in.size()) corrupt("bit-packed levels run past the end of their data");
    std::size_t bit = 0;
    for (std::size_t i = 0; i < count; ++i) {
        unsigned v = 0;
        // Bits arrive highest first, so each one pushes the earlier ones up. At width 2 the byte
        // 0x6C (01 10 11 00) gives 1, 2, 3, 0.
        for (int b = 0; b < bit_width; ++b, ++bit) v = (v << 1) | ((in[bit / 8] >> (7 - bit % 8)) & 1u);
        out[i] = static_cast<std::uint8_t>(v);
    }
    return bytes;
}

namespace {

/// Bit-unpacks count values of at most 32 bits.
template <class Out>
void unpack32(const std::uint8_t* p, int bit_width, std::size_t count, Out* out) {
    const std::uint64_t mask = (std::uint64_t{1} << bit_width) - 1;
    std::uint64_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Fewer than bit_width bits are held before each byte is added, so acc holds at most 39
        // bits at width 32. Only the bytes the values need are read, which lets the caller stop
        // inside a group.
        while (bits < bit_width) {
            acc |= std::uint64_t{*p++} << bits;
            bits += 8;
        }
        out[i] = static_cast<Out>(acc & mask);
        acc >>= bit_width;
        bits -= bit_width;
    }
}

template <class Out>
void decode_hybrid(ByteCursor in, int bit_width, std::size_t count, Out* out) {
    // The limit follows the output type, 8 bits for levels and 32 for indices, so the casts to Out
    // lose nothing.
    if (bit_width < 0 || bit_width > static_cast<int>(8 * sizeof(Out)))
        corrupt("a level or index bit width is out of range");
    const std::size_t value_bytes = static_cast<std::size_t>(bit_width + 7) / 8;
    std::size_t done = 0;
    while (done < count) {
        const std::uint64_t header = in.varint("a run header");
        // The low bit picks the kind of run and the rest is its length: header 5 means two packed
        // groups, or 16 values, and header 8 means one value repeated four times.
        if (header & 1) {
            const std::uint64_t groups = header >> 1;
            // Tested on the full 64-bit count, so a huge header is refused before it is narrowed
            // and multiplied.
            if (groups > in.remaining()) corrupt("a bit-packed run runs past the end of its data");
            const std::size_t values = static_cast<std::size_t>(groups) * 8;
            const std::size_t bytes = static_cast<std::size_t>(groups) * static_cast<std::size_t>(bit_width);
            auto packed = in.take(bytes, "a bit-packed run");
            // The last group may be padded to eight values; those beyond count are dropped.
            const std::size_t take = std::min(values, count - done);
            if (bit_width == 0)
                std::fill(out + done, out + done + take, Out{0});
            else
                unpack32(packed.data(), bit_width, take, out + done);
            done += take;
        } else {
            const std::uint64_t run = header >> 1;
            std::uint32_t value = 0;
            auto bytes = in.take(value_bytes, "a run value");
            for (std::size_t k = 0; k < value_bytes; ++k) value |= std::uint32_t{bytes[k]} << (8 * k);
            // The value is stored in whole bytes and can exceed its width: at width 3, a stored 9
            // fails since 9 >> 3 is 1. Width 32 skips the test, as shifting a 32-bit value by 32
            // is undefined.
            if (bit_width < 32 && (value >> bit_width) != 0) corrupt("a run value is wider than its bit width");
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(run, count - done));
            std::fill(out + done, out + done + take, static_cast<Out>(value));
            done += take;
        }
    }
}

}  // namespace

void decode_rle_hybrid(ByteCursor in, int bit_width, std::size_t count, std::uint32_t* out) {
    decode_hybrid(in, bit_width, count, out);
}

void decode_rle_hybrid(ByteCursor in, int bit_width, std::size_t count, std::uint8_t* out) {
    decode_hybrid(in, bit_width, count, out);
}

namespace {

class HybridEncoder {
  public:
    explicit HybridEncoder(int bit_width) : width_(bit_width), value_bytes_((bit_width + 7) / 8) {}

    void rle_run(std::uint32_t value, std::size_t length) {
        varint(static_cast<std::uint64_t>(length) << 1);
        for (int k = 0; k < value_bytes_; ++k) out_.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
    /// Bit-packs values (padded with zeros to a multiple of eight).
    void packed_run(std::span<const std::uint32_t> values) {
        const std::size_t groups = (values.size() + 7) / 8;
        varint((static_cast<std::uint64_t>(groups) << 1) | 1);
        std::uint64_t acc = 0;
        int bits = 0;
        for (std::size_t i = 0; i < groups * 8; ++i) {
            // Values are ORed in unmasked, so they must fit width_ bits or they would alter their
            // neighbours. Eleven values make two groups, the last five slots zero. Eight values
            // fill exactly width_ bytes, so no bits are left in acc after the loop.
            acc |= std::uint64_t{i < values.size() ? values[i] : 0u} << bits;
            bits += width_;
            while (bits >= 8) {
                out_.push_back(static_cast<std::uint8_t>(acc));
                acc >>= 8;
                bits -= 8;
            }
        }
    }
    std::vector<std::uint8_t> take() { return std::move(out_); }

  private:
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            // The cast keeps the low seven bits plus the continuation bit: 300 is written as 0xAC
            // 0x02.
            out_.push_back(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        out_.push_back(static_cast<std::uint8_t>(v));
    }
    int width_;
    int value_bytes_;
    std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> encode_rle_hybrid(std::span<const std::uint32_t> values, int bit_width) {
    HybridEncoder enc(bit_width);
    // Runs of at least eight repeats go out as RLE; everything between them is bit-packed in
    // groups of eight, so a packed run never needs padding except at the very end.
    constexpr std::size_t MIN_RUN = 8;
    std::size_t i = 0, packed_start = 0;
    while (i < values.size()) {
        std::size_t j = i + 1;
        while (j < values.size() && values[j] == values[i]) ++j;
        // An RLE run may start only where the pending packed values fill whole groups, since
        // padding in mid-stream would decode as real values. For one 5 followed by sixteen 7s, the
        // first eight values are packed and the other nine 7s become an RLE run.
        const bool aligned = (i - packed_start) % 8 == 0;
        if (j - i >= MIN_RUN && aligned) {
            if (i > packed_start) enc.packed_run(values.subspan(packed_start, i - packed_start));
            enc.rle_run(values[i], j - i);
            packed_start = j;
            i = j;
        } else {
            ++i;
        }
    }
    // Only this last run can be padded; a reader drops the padding because it knows the count.
    if (packed_start < values.size()) enc.packed_run(values.subspan(packed_start));
    return enc.take();
}

}  // namespace kaldex::detail
