/*
 * Undoes the filters of a stored HDF5 chunk: verifies and strips the Fletcher-32 checksum,
 * inflates deflated data and puts shuffled bytes back in element order. decode_chunk passes a view
 * of the current bytes from filter to filter and reports bad data by returning false. Inflated
 * bytes may sit in the caller's workspace, so concurrent calls need separate ones.
 */
#include "hdf5/chunk_filters.h"

#include <zlib.h>

#include <cstring>

namespace kaldex::h5 {

namespace {

constexpr std::size_t CHECKSUM_BYTES = 4;

// Shuffled input holds byte 0 of all elements, then byte 1 of all, and so on. With 3 elements of 2
// bytes, in[3] is byte 1 of element 0 and goes to out[1]. Planes stay a full element count apart
// even if fewer elements are kept.
void unshuffle(const unsigned char* in, unsigned char* out, std::size_t elements, std::size_t element_size,
               std::size_t keep_elements) {
    for (std::size_t b = 0; b < element_size; ++b) {
        const unsigned char* plane = in + b * elements;
        for (std::size_t i = 0; i < keep_elements; ++i) out[i * element_size + b] = plane[i];
    }
}

/// The checksum is stored little-endian after the data; files of early HDF5 releases hold it
/// with the bytes of each half swapped, which HDF5 accepts too.
bool checksum_matches(std::span<const unsigned char> data, const unsigned char* stored) {
    const std::uint32_t found = static_cast<std::uint32_t>(stored[0]) | static_cast<std::uint32_t>(stored[1]) << 8 |
                                static_cast<std::uint32_t>(stored[2]) << 16 |
                                static_cast<std::uint32_t>(stored[3]) << 24;
    const std::uint32_t sum = fletcher32(data);
    // Swaps the bytes within each half: 0x11223344 becomes 0x22114433.
    const std::uint32_t swapped = (sum & 0x00ff00ffu) << 8 | (sum & 0xff00ff00u) >> 8;
    return found == sum || found == swapped;
}

}  // namespace

std::size_t ChunkPipeline::most_stored_bytes() const noexcept {
    return static_cast<std::size_t>(compressBound(static_cast<uLong>(chunk_bytes()))) + CHECKSUM_BYTES;
}

std::uint32_t fletcher32(std::span<const unsigned char> bytes) noexcept {
    // Big-endian 16-bit words, the sums folded often enough that they never overflow.
    const unsigned char* data = bytes.data();
    std::size_t words = bytes.size() / 2;
    std::uint32_t sum1 = 0, sum2 = 0;
    while (words) {
        // 360 words of 0xffff add 65535 * 64980 = 4258464300 to sum2, which stays below 2^32 with
        // room for the folded sums carried in.
        std::size_t run = words > 360 ? 360 : words;
        words -= run;
        do {
            sum1 += static_cast<std::uint32_t>(data[0]) << 8 | data[1];
            data += 2;
            sum2 += sum1;
        } while (--run);
        sum1 = (sum1 & 0xffff) + (sum1 >> 16);
        sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    }
    // An odd last byte counts as the high half of a word padded with zero.
    if (bytes.size() % 2) {
        sum1 += static_cast<std::uint32_t>(*data) << 8;
        sum2 += sum1;
        sum1 = (sum1 & 0xffff) + (sum1 >> 16);
        sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    }
    // One fold can leave a carry above 16 bits; a second clears it, so the halves cannot overlap
    // in the result.
    sum1 = (sum1 & 0xffff) + (sum1 >> 16);
    sum2 = (sum2 & 0xffff) + (sum2 >> 16);
    return sum2 << 16 | sum1;
}

bool decode_chunk(const ChunkPipeline& pipeline, std::span<const unsigned char> stored, std::uint32_t skipped,
                  std::size_t keep, unsigned char* output, ChunkWorkspace& work) {
    const std::size_t chunk_bytes = pipeline.chunk_bytes();
    std::span<const unsigned char> data = stored;
    bool shuffled = false;
    // Undo the filters last to first.
    for (std::size_t k = pipeline.filters.size(); k-- > 0;) {
        // A set bit k means filter k was not applied to this chunk.
        if (skipped & (1u << k)) continue;
        switch (pipeline.filters[k]) {
            case ChunkFilter::Checksum:
                if (data.size() < CHECKSUM_BYTES) return false;
                data = data.first(data.size() - CHECKSUM_BYTES);
                // The shortened view ends where the four checksum bytes begin.
                if (!checksum_matches(data, data.data() + data.size())) return false;
                break;
            case ChunkFilter::Deflate: {
                // A whole chunk not shuffled afterwards inflates straight into its place.
                const bool unshuffle_after = k > 0 && pipeline.filters[0] == ChunkFilter::Shuffle && !(skipped & 1u);
                const bool direct = keep == pipeline.chunk_elements && !unshuffle_after;
                if (direct) return work.inflater.zlib_exactly(data, output, chunk_bytes);
                // Scratch takes the whole chunk because output may have room for just the kept
                // elements, and because unshuffle cannot work in place.
                work.scratch.resize(chunk_bytes);
                if (!work.inflater.zlib_exactly(data, work.scratch.data(), chunk_bytes)) return false;
                data = work.scratch;
                break;
            }
            case ChunkFilter::Shuffle:
                shuffled = true;
                break;
        }
    }
    // A shorter buffer would make the copies below read past its end.
    if (data.size() != chunk_bytes) return false;
    if (shuffled)
        unshuffle(data.data(), output, pipeline.chunk_elements, pipeline.element_size, keep);
    else
        std::memcpy(output, data.data(), keep * pipeline.element_size);
    return true;
}

}  // namespace kaldex::h5
