#pragma once
// Undoing the filters of one stored chunk ourselves, so chunks decode on several threads: the
// deflate, shuffle and Fletcher-32 checksum filters, in the order the dataset declares them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/whole_inflate.h"

namespace kaldex::h5 {

enum class ChunkFilter { Shuffle, Deflate, Checksum };

/// A dataset's filter pipeline, first filter first (the order they were applied on writing):
/// deflate once, shuffle (if any) before it and first, the checksum (if any) last.
struct ChunkPipeline {
    std::vector<ChunkFilter> filters;
    std::size_t element_size = 0;
    std::size_t chunk_elements = 0;
    std::size_t chunk_bytes() const noexcept { return element_size * chunk_elements; }
    /// The largest stored chunk an honest writer makes: deflate's bound plus the checksum.
    std::size_t most_stored_bytes() const noexcept;
};

/// HDF5's Fletcher-32 checksum of bytes.
std::uint32_t fletcher32(std::span<const unsigned char> bytes) noexcept;

/// What one thread keeps from chunk to chunk: the decompressor and a chunk's room for shuffled
/// or partly kept chunks.
struct ChunkWorkspace {
    detail::WholeInflater inflater;
    std::vector<unsigned char> scratch;
};

/// Decodes one stored chunk (skipped: the chunk's filter mask, bit i for filter i left out) and
/// copies its first keep elements to output. False when it does not decode to exactly one chunk
/// (damage, a deflate stream of another length or with bytes after it, or a form left to HDF5's
/// own reading), with output in any state.
bool decode_chunk(const ChunkPipeline& pipeline, std::span<const unsigned char> stored, std::uint32_t skipped,
                  std::size_t keep, unsigned char* output, ChunkWorkspace& work);

}  // namespace kaldex::h5
