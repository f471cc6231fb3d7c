#pragma once
// Byte ranges of a file read on demand; each reader thread opens its own source.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/input_file.h"

namespace kaldex::detail {

/// The path check of every Parquet entry point: something must exist there, and not a folder.
void check_parquet_path(const std::filesystem::path& path);

class FileSource {
  public:
    explicit FileSource(const std::filesystem::path& path);
    std::uint64_t size() const noexcept { return size_; }
    /// Exactly size bytes from offset; the range must lie within the file.
    std::vector<std::uint8_t> read(std::uint64_t offset, std::uint64_t size);
    /// The same into out, whose storage is reused.
    void read_into(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& out);

  private:
    std::filesystem::path path_;
    FileDescriptor file_;
    std::uint64_t size_ = 0;
};

}  // namespace kaldex::detail
