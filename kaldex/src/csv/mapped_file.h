#pragma once
// A file mapped read-only into memory, so that large tables are parsed in place, not copied.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace kaldex::csv {

/// The bytes of a whole file, mapped privately and read-only; an empty file maps nothing.
class MappedFile {
  public:
    /// Fails with an I/O error naming the path and the system's reason when the file cannot be
    /// opened or mapped.
    explicit MappedFile(const std::filesystem::path& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&&) = delete;
    ~MappedFile();

    std::string_view bytes() const noexcept { return {static_cast<const char*>(data_), size_}; }
    /// Gives the pages wholly inside bytes()[begin, end) back to the system: the mapping is
    /// private and never written, so a page touched again is read from the file once more.
    void release(std::size_t begin, std::size_t end) const noexcept;

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kaldex::csv
