#pragma once
// The "data" matrix of a CSV table written as MAT: every column side by side.

#include <optional>

#include "convert/mat_writer.h"
#include "kaldex/records.h"

namespace kaldex::convert {

/// The columns of item side by side in their common element type (numpy's promotion; generic
/// values when a column holds texts, date-times or other generic elements), or nothing when
/// there are no columns or their lengths differ. Columns of that very type are replaced in item
/// by views of the matrix, so a record that alone holds its columns frees each one as soon as it
/// has been copied: the table is then never held twice.
std::optional<ColumnMajorMatrix> take_data_matrix(CsvDataFile& item);

}  // namespace kaldex::convert
