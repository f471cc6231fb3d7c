#pragma once
// Loading of classic MAT files (levels 4 and 5, compressed or not) through matio.

#include <filesystem>

#include "kaldex/records.h"

namespace kaldex::mat {

/// The record of a classic file: variables in file order, "__" entries and header facts in meta.
MatFile load_classic(const std::filesystem::path& path);

}  // namespace kaldex::mat
