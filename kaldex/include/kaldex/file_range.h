#pragma once
// Reading a run of a file's bytes on several cores, and the hook through which a reader process
// leaves the samples of large contiguous datasets for its parent to read from the file itself.

#include <cstddef>
#include <cstdint>

namespace kaldex {

/// Reads bytes at offset of fd into buffer with pread on several threads; false on a short read.
bool read_file_range(int fd, std::uint64_t offset, void* buffer, std::size_t bytes);

/// Takes the place of read_file_range for the samples of large contiguous, unfiltered datasets
/// that are read unconverted (their stored bytes are the samples), when installed.
class ContiguousFill {
  public:
    virtual ~ContiguousFill() = default;
    /// Puts the bytes at offset of the file fd into buffer, or notes where they are; false to fail.
    virtual bool fill(int fd, std::uint64_t offset, void* buffer, std::size_t bytes) = 0;
};

/// Puts the bytes at offset of fd into buffer through the installed fill, or reads them here with
/// read_file_range; false on a short read.
bool fill_contiguous(int fd, std::uint64_t offset, void* buffer, std::size_t bytes);

/// Installs fill for the whole process (nullptr: read the bytes here); for the reader program,
/// before it reads anything.
void set_contiguous_fill(ContiguousFill* fill);

}  // namespace kaldex
