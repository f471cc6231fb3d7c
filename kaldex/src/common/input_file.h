#pragma once
// Opening a reader's input file: one place that asks the system, so that every reader names a
// file it cannot open in the same one-line form, ending with the system's reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace kaldex::detail {

/// Owns one file descriptor.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const noexcept { return fd_; }

  private:
    int fd_;
};

/// Fails with an I/O error "Cannot open {kind} file {path}: {system reason}".
[[noreturn]] void fail_open(std::string_view kind, const std::filesystem::path& path, int error_number);

/// Opens path read-only, close-on-exec and non-blocking (a FIFO without a writer cannot hang
/// the reader), or fails as fail_open does; then refuses anything but a regular file, as
/// require_regular_file does. kind names the reader ("MAT", "HDF5", ...).
FileDescriptor open_input_file(std::string_view kind, const std::filesystem::path& path);

/// The same check, then the file as a binary stream for readers that read through one.
std::ifstream open_input_stream(std::string_view kind, const std::filesystem::path& path);

/// Reads exactly size bytes at offset; false when the file ends early or the read fails.
bool read_exactly(const FileDescriptor& file, std::uint64_t offset, void* out, std::size_t size) noexcept;

}  // namespace kaldex::detail
