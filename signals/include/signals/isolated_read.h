#pragma once
// Reading files of the C libraries that a damaged file can crash (libhdf5, and matio beside it)
// in a reader process of their own: a crash or a hang there costs that one file, never the
// program. The reader answers with the record; its samples come back in shared memory, or, for
// large contiguous datasets stored as they are read, as the place in the file the program reads.
//
// The reader program, tavrel-reader, is looked for beside the running executable, then at its
// place in the build tree.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>

#include "signals/record_wire.h"
#include "signals/signal_file.h"

namespace tavrel {

/// Thrown when a read is ended by its stop token.
class ReadCancelled : public std::runtime_error {
  public:
    ReadCancelled() : std::runtime_error("The read was cancelled.") {}
};

/// The reader program to start; fails when there is none.
std::filesystem::path reader_program();

/// Reads an HDF5 or MAT file in a reader process and returns its record, registering nothing.
/// Throws the reader's own error for a file it refused, "{file}: the HDF5 library failed while
/// reading this file (it may be damaged)" when the reader died or gave no complete answer, and
/// ReadCancelled (after killing the reader) as soon as stop is requested.
SignalRecord read_isolated(const std::filesystem::path& path, std::stop_token stop = {});

/// The memory file that a reader's answer is laid out in. The reader program keeps its large
/// allocations there too, so samples decoded there go into the answer where they lie, uncopied.
class AnswerImage {
  public:
    virtual ~AnswerImage() = default;
    virtual int fd() const = 0;
    /// Room for bytes at the end of the file, on a SAMPLE_ALIGNMENT boundary; its offset.
    virtual std::uint64_t reserve(std::size_t bytes) = 0;
    /// The offset of bytes at data when they lie inside the file's own allocations.
    virtual std::optional<std::uint64_t> offset_of(const void* data, std::size_t bytes) const = 0;
    /// The offset in the file being read of bytes at data when they were left there unread.
    virtual std::optional<std::uint64_t> file_offset_of(const void*, std::size_t) const { return std::nullopt; }
};

/// The file a reader reads, opened by the program too: the runs of samples that the reader left
/// in it are read from here, each only after checking that the file holds it.
class SourceFile final : public wire::FileSamples {
  public:
    explicit SourceFile(const std::filesystem::path& path);
    ~SourceFile() override;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    std::shared_ptr<const kaldex::ElementStore> read(std::uint64_t offset, std::uint64_t bytes,
                                                     std::size_t count) override;

  private:
    int fd_;
    std::uint64_t size_ = 0;
};

/// The reader process's side: reads path in this process and answers on answer_fd, in image
/// (or in a memory file of its own when there is none), keeping the answer until the program has
/// closed its end of answer_fd. Returns the process's exit status.
int serve_isolated_read(int answer_fd, const std::filesystem::path& path, AnswerImage* image = nullptr);

}  // namespace tavrel
