#pragma once
// The checks and paths that every MAT conversion makes before it writes.

#include <filesystem>
#include <string>
#include <vector>

#include "kaldex/convert.h"

namespace kaldex::convert {

/// Fails with "Output already exists: {target}" when target exists and may not be replaced.
void refuse_existing(const std::filesystem::path& target, const MatWriting& writing);
/// The source's own path with ".mat" for its last extension.
std::filesystem::path beside(const std::filesystem::path& source);
/// The path check, then "{message}{path}" unless path is a regular file.
void require_file(const std::filesystem::path& path, const std::string& message);
/// The path check, then "{argument} must be a directory: {path}" unless path is a folder.
void require_folder(const std::filesystem::path& path, const std::string& argument);
/// Creates folder and its parents; fails with an I/O error when it cannot.
void make_folder(const std::filesystem::path& folder);
/// Where a folder conversion writes input: "{stem}.mat" directly in folder.
std::filesystem::path planned_output(const std::filesystem::path& input, const std::filesystem::path& folder);
std::vector<std::filesystem::path> planned_outputs(const std::vector<std::filesystem::path>& inputs,
                                                   const std::filesystem::path& folder);

}  // namespace kaldex::convert
