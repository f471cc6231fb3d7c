#pragma once
// Columns that the Parquet conversions build: one value repeated over every row, a table's
// unequal lengths in the messages' mapping form.

#include <cstddef>
#include <string>

#include "kaldex/records.h"

namespace kaldex::convert {

/// A text column with text in each of rows entries, sharing one copy of the text.
Array repeated_text(std::string text, std::size_t rows);
/// The single element of one (a fixed-width array of one element) in each of rows entries.
Array repeated_element(const Array& one, std::size_t rows);
/// {'t': 1000, 'x': 500}: every column's element count.
std::string lengths_form(const VectorMap& columns);
/// The largest element count, after checking that every column has it; otherwise fails with
/// "{what} have unequal lengths in {path}: {lengths}. Parquet requires equal-length columns.".
std::size_t equal_length(const VectorMap& columns, const std::string& what, const std::filesystem::path& path);

}  // namespace kaldex::convert
