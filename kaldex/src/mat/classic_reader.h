#pragma once
// Loading of classic MAT files (levels 4 and 5, compressed or not) through matio.

#include <filesystem>

#include "kaldex/records.h"

namespace kaldex::mat {

/// Who decodes plain numeric and logical variables of level-5 files: our own decoder, or matio
/// like every other class (kept so that the two can be compared).
enum class NumericDecoder { Ours, Matio };

/// The record of a classic file: variables in file order, "__" entries and header facts in meta.
MatFile load_classic(const std::filesystem::path& path, NumericDecoder decoder = NumericDecoder::Ours);

}  // namespace kaldex::mat
