#pragma once
// The RLE / bit-packed hybrid encoding (definition and repetition levels, booleans, dictionary
// indices) and plain bit unpacking.

#include <cstdint>
#include <span>
#include <vector>

#include "parquet/byte_cursor.h"

namespace kaldex::detail {

/// Decodes count values of bit_width bits (0..32) from the hybrid encoding at in; in must hold
/// exactly the encoded runs (no length prefix). Runs that reach beyond count are cut off.
void decode_rle_hybrid(ByteCursor in, int bit_width, std::size_t count, std::uint32_t* out);
/// The same for levels, which fit a byte: decoded straight into bytes (values wider fail).
void decode_rle_hybrid(ByteCursor in, int bit_width, std::size_t count, std::uint8_t* out);

/// The deprecated BIT_PACKED level encoding: count values of bit_width bits packed from the
/// most significant bit of each byte down, with no length prefix; returns the bytes used.
std::size_t decode_msb_bit_packed(std::span<const std::uint8_t> in, int bit_width, std::size_t count,
                                  std::uint8_t* out);

/// Bit-unpacks count values of bit_width bits (0..64), little-endian bit order.
void unpack_bits(std::span<const std::uint8_t> in, int bit_width, std::size_t count, std::uint64_t* out);

/// Encodes values in the hybrid encoding (runs of repeats as RLE, the rest bit-packed).
std::vector<std::uint8_t> encode_rle_hybrid(std::span<const std::uint32_t> values, int bit_width);

int bit_width_of(std::uint64_t max_value) noexcept;

}  // namespace kaldex::detail
