#pragma once
// MATLAB MAT files, classic (levels 4 and 5) and v7.3.

#include <filesystem>
#include <optional>
#include <string>

#include "kaldex/records.h"

namespace kaldex {

MatFile read_mat_file(const std::filesystem::path& path, bool register_vectors = true,
                      const std::optional<std::string>& store_key = std::nullopt);

}  // namespace kaldex
