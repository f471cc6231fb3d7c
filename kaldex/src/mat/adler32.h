#pragma once
// The Adler-32 checksum of zlib streams, several times faster than zlib's own where the processor
// has 256-bit integer vectors: compressed MAT variables are inflated once and checked as they go.

#include <cstddef>
#include <cstdint>

namespace kaldex::mat {

/// The checksum adler after count more bytes at data (1 to start).
std::uint32_t adler32_update(std::uint32_t adler, const unsigned char* data, std::size_t count);

}  // namespace kaldex::mat
