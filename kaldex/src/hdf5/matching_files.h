#pragma once
// The files of a folder whose names match a shell pattern.

#include <filesystem>
#include <string>
#include <vector>

namespace kaldex::h5 {

/// Entries of folder (and, with recursive, of every subfolder) whose file name matches pattern
/// ("*", "?" and "[...]" as in the shell), in ascending path order.
std::vector<std::filesystem::path> matching_files(const std::filesystem::path& folder, const std::string& pattern,
                                                  bool recursive);

}  // namespace kaldex::h5
