#pragma once
// Inflating a whole buffer whose inflated size is known, with libdeflate: about twice zlib's
// speed on one core, for HDF5 chunks, compressed MAT variables and gzip Parquet pages.

#include <cstddef>
#include <span>

struct libdeflate_decompressor;

namespace kaldex::detail {

/// One libdeflate decompressor, kept for many buffers on one thread (not shared between threads).
class WholeInflater {
  public:
    WholeInflater();
    ~WholeInflater();
    WholeInflater(const WholeInflater&) = delete;
    WholeInflater& operator=(const WholeInflater&) = delete;

    /// Inflates the zlib stream that is all of in into exactly out_bytes at out, its header and
    /// Adler-32 checked; false when it is damaged or inflates to another size.
    bool zlib_exactly(std::span<const unsigned char> in, unsigned char* out, std::size_t out_bytes);

    /// Inflates the zlib stream at the start of in into exactly out_bytes at out, checked the same
    /// way; consumed is then the stream's length. False as for zlib_exactly.
    bool zlib_prefix(std::span<const unsigned char> in, unsigned char* out, std::size_t out_bytes,
                     std::size_t& consumed);

    /// Inflates the gzip members (one or more, end to end) that are all of in into exactly
    /// out_bytes at out, each member's CRC-32 and length checked; false otherwise.
    bool gzip_exactly(std::span<const unsigned char> in, unsigned char* out, std::size_t out_bytes);

  private:
    libdeflate_decompressor* decompressor_;
};

}  // namespace kaldex::detail
