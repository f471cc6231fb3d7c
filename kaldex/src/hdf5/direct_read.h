#pragma once
// Reading a dataset's stored bytes ourselves, beside HDF5, so the reads and the decoding run on
// several threads: the file's descriptor, exact reads, and the chunks of a dataset laid out as
// one vector.

#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hdf5/chunk_filters.h"

namespace kaldex::h5 {

/// Integers, reals and compounds of them: types whose stored bytes are the elements.
bool plain_numbers(hid_t type);

/// The POSIX descriptor behind a file opened with the default driver, or -1.
int posix_descriptor(hid_t file);

/// Reads exactly bytes bytes at offset; false on an error or at the end of the file.
bool pread_exactly(int fd, std::uint64_t offset, unsigned char* out, std::size_t bytes);

/// Where one chunk lies in the file, and the filters skipped for it.
struct StoredChunk {
    std::uint64_t address = 0;
    std::size_t size = 0;
    std::uint32_t skipped = 0;
};

/// Every chunk of a dataset whose elements form one vector: chunked, every axis but one of
/// length 1 (a vector, or a matrix of one row or one column) with chunks of length 1 there too,
/// so chunk k holds elements [k × chunk, (k + 1) × chunk) of the vector.
struct ChunkPlan {
    ChunkPipeline pipeline;
    std::size_t elements = 0;
    std::vector<StoredChunk> chunks;
    int fd = -1;
};

/// Plans reading dataset ourselves as memory_type (which must be its stored numeric type): every
/// chunk written, of a filter pipeline decode_chunk knows exactly as declared, lying inside the
/// file at a size deflate can produce. False, leaving HDF5's error stack to the caller, when the
/// dataset does not qualify.
bool make_chunk_plan(hid_t dataset, hid_t memory_type, ChunkPlan& plan);

/// Reads and decodes the planned chunks into output (plan.elements elements) on several threads;
/// false when a chunk does not read or decode.
bool read_planned_chunks(const ChunkPlan& plan, unsigned char* output);

}  // namespace kaldex::h5
