#pragma once
// The one way Kaldex writes a file: into a new temporary file beside the target, renamed onto
// the target only once complete, so a failure at any point leaves the old file byte for byte.
//
//     OutputFile out(target);   // validate options before this: it touches the disk
//     out.write(bytes, n);              // or let a library write temporary_path() by name
//     out.commit();                     // without it, the destructor removes the temporary file
//
// A target that is a symbolic link keeps its link: the file it leads to is replaced, written
// beside that file so the rename stays in one folder. A replaced file keeps its permission bits;
// a new one gets those of any new file (0666 less the umask). Hard links to a replaced file keep
// the old contents, as with any rename.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace kaldex {

class OutputFile {
  public:
    /// Creates the temporary file, exclusively and under an unguessable name. Fails with an I/O
    /// error "Cannot write {target}: {reason}" when the folder refuses it or the target is a
    /// folder or another non-regular file.
    explicit OutputFile(std::filesystem::path target);
    /// Removes the temporary file unless committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The target as given: the path messages name and writers return.
    const std::filesystem::path& target() const noexcept { return target_; }
    /// The temporary file, for libraries that open files by name (it exists, empty, until
    /// they replace or truncate it). Close the library's handle before commit().
    const std::filesystem::path& temporary_path() const noexcept { return temporary_; }

    /// Appends bytes to the temporary file.
    void write(const void* data, std::size_t size);
    /// Overwrites bytes that write() has written already: a length known only after what follows it.
    void write_at(std::int64_t offset, const void* data, std::size_t size);
    /// The bytes written through write() so far.
    std::int64_t offset() const noexcept { return written_; }

    /// Flushes the temporary file to disk and renames it onto the target; then flushes the folder.
    void commit();

  private:
    std::filesystem::path target_;
    std::filesystem::path destination_;  // the target with its symbolic links followed
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::int64_t written_ = 0;
    std::int64_t handed_to_disk_ = 0;  // the bytes whose writeback has been started
    bool committed_ = false;
};

}  // namespace kaldex
