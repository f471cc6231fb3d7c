#pragma once
// Page compression: the Parquet codecs through their C libraries, each result checked.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "parquet/metadata.h"

namespace kaldex::detail {

/// Decompresses a page into exactly expected_size bytes; a stream that yields another size, or
/// claims a size no input of this length could produce, is corrupt.
std::vector<std::uint8_t> decompress(Codec codec, std::span<const std::uint8_t> input, std::size_t expected_size);
/// The same into out, whose storage is reused: decoding page after page into one buffer spares
/// allocating and clearing fresh memory for each.
void decompress_into(Codec codec, std::span<const std::uint8_t> input, std::size_t expected_size,
                     std::vector<std::uint8_t>& out);

std::vector<std::uint8_t> compress(Codec codec, std::span<const std::uint8_t> input);
/// Compresses input into the front of out and returns the compressed length. out only grows, so
/// a buffer kept for many pages is allocated and cleared once.
std::size_t compress_into(Codec codec, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);

/// The codec for a name ("snappy", "gzip", "zstd", "lz4", "lz4_raw", "brotli", "none",
/// "uncompressed"; any case); absent means uncompressed.
Codec codec_from_name(const std::optional<std::string>& name);
std::string codec_name(Codec codec);

}  // namespace kaldex::detail
