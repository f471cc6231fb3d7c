#pragma once
// The level-5 MAT writer: an ordered mapping of variables written by matio into the output
// helper's temporary file, then committed.

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "kaldex/output_file.h"
#include "kaldex/records.h"

namespace kaldex::convert {

/// A rows × cols matrix whose one-dimensional samples are already in MATLAB's column-major
/// order (a table's columns back to back), so the writer need not reorder a copy of them.
struct ColumnMajorMatrix {
    Array samples;
    std::size_t rows = 0;
    std::size_t cols = 0;
};

using MatEntry = std::variant<Value, ColumnMajorMatrix>;

/// Texts as an N × 1 cell of char rows (0 × 1 for none).
Array text_cell(const std::vector<std::string>& texts);
using MatVariables = OrderedMap<std::string, MatEntry>;

/// Writes variables in their order and commits out. One-dimensional arrays become N × 1 columns,
/// zero-dimensional arrays and numbers 1 × 1 matrices, structs 1 × 1 structs (field names as
/// given), lists and generic arrays cell arrays, texts char rows; numeric and boolean arrays keep
/// their class and shape. matio's messages reach the caller as "Cannot write {target}: {reason}".
/// Call it inside a mat::MatioMessages scope that installed the hook (see matio_handles.h).
void write_mat_variables(OutputFile& out, const MatVariables& variables, bool do_compression);

}  // namespace kaldex::convert
