#pragma once
// The check every reader makes before it opens its input: only a regular file is read.

#include <filesystem>
#include <string_view>

namespace kaldex::detail {

/// Fails with "Expected {what}, got {kind}: {path}" when path (links followed) is not a regular
/// file: a directory, a named pipe (opening one blocks until a writer comes), a device, a
/// socket. what names the expected file ("an HDF5 file"). The caller has made the path check.
void require_regular_file(const std::filesystem::path& path, std::string_view what);

}  // namespace kaldex::detail
