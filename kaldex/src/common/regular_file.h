#pragma once
// The check every reader makes before it reads its input: only a regular file is read.

#include <filesystem>
#include <string_view>

namespace kaldex::detail {

/// Fails with "Expected {what}, got {kind}: {path}" when path (links followed) is not a regular
/// file: a directory, a named pipe (opening one blocks until a writer comes), a device, a
/// socket. what names the expected file ("an HDF5 file"). The caller has made the path check.
void require_regular_file(const std::filesystem::path& path, std::string_view what);

/// The same check on the file behind fd, for a reader that opens path itself: opened with
/// O_NONBLOCK (a pipe then opens at once) and checked before the first read, nothing can swap
/// the file between the check and the open.
void require_regular_file(int fd, const std::filesystem::path& path, std::string_view what);

}  // namespace kaldex::detail
