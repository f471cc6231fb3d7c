#pragma once
// The files of a folder whose names match a shell pattern, for the folder loads and conversions.

#include <filesystem>
#include <string>
#include <vector>

namespace kaldex::detail {

/// Regular files of folder (and, with recursive, of every subfolder) whose file name matches
/// pattern ("*", "?" and "[...]" as in the shell), in ascending path order. Folders that cannot
/// be entered are skipped; a folder that cannot be listed fails with an I/O error.
std::vector<std::filesystem::path> matching_files(const std::filesystem::path& folder, const std::string& pattern,
                                                  bool recursive);

}  // namespace kaldex::detail
