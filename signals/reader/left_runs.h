#pragma once
// Runs of samples that the reader leaves in the file it reads: their arena pages stay empty and
// untouchable, and the answer names where the samples lie in the file. Should anything in the
// reader touch such a run after all (a MAT matrix put in order, integers made times), the fault
// fills it from the file right then, and it travels in the image as any other allocation.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavrel::reader {

/// Leaves the bytes at file_offset of fd in the arena allocation at base (image_offset in the
/// image file image_fd); false when no more runs can be left, and the caller reads them.
bool leave_run(char* base, std::size_t bytes, std::uint64_t image_offset, int image_fd, int fd,
               std::uint64_t file_offset);

/// Where bytes at data lie in the file, when they are inside a run still left there.
std::optional<std::uint64_t> left_file_offset(const void* data, std::size_t bytes);

/// Forgets the run at base when there is one: its allocation is being freed.
void forget_run(const char* base);

}  // namespace tavrel::reader
