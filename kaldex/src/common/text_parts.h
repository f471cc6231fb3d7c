#pragma once
// A text column made of the text vectors built on several threads (a Parquet file's row groups,
// a CSV file's chunks), indexed across them instead of copied into one buffer.

#include <vector>

#include "kaldex/array.h"

namespace kaldex::detail {

/// One generic (object) vector of the parts' entries in order: the part itself when only one
/// holds entries, else a view over all of them (each part keeps its own buffer).
Array join_text_parts(std::vector<Array> parts);

}  // namespace kaldex::detail
