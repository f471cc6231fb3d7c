#pragma once
// Faster full reads of large numeric datasets on several cores: contiguous data read straight
// from the file in pieces, and deflate-compressed vectors (optionally shuffled and checksummed)
// whose chunks are read from the file and decoded in parallel.

#include <hdf5.h>

namespace kaldex::h5 {

/// Reads every element of dataset into buffer when its layout, filters and type allow the
/// parallel path (memory_type equal to the stored numeric type, no conversion). Returns false,
/// with buffer in any state, when they do not or when a chunk does not decode; the caller then
/// reads with H5Dread, which also reports any damage in HDF5's own words.
bool read_deflated_chunks(hid_t dataset, hid_t memory_type, void* buffer);

/// The same for contiguous datasets of a file opened with the default (POSIX) driver: the
/// stored bytes are read with pread on several threads. False when the dataset does not qualify.
bool read_contiguous(hid_t dataset, hid_t memory_type, void* buffer);

}  // namespace kaldex::h5
