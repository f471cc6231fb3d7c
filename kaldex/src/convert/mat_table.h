#pragma once
// A MAT file's variables as one table, so that MAT files stack like tables.

#include <string>
#include <vector>

#include "kaldex/records.h"

namespace kaldex::convert {

struct MatTable {
    ParquetDataFile table;
    std::vector<std::string> array_columns;  // the columns made from arrays (not scalars)
};

/// One-dimensional arrays as columns, R × C matrices as the columns "{name}_0" ... , scalars
/// repeated over the rows; structs, texts and arrays that cannot form columns left out. Fails
/// with "No variables to write from {path}", "No Parquet-compatible variables in {path}.
/// Skipped: {names}" and, for arrays of unequal lengths, "MATLAB arrays have unequal lengths in
/// {path}: {lengths}. Parquet requires equal-length columns.".
MatTable mat_to_table(const MatFile& item);

}  // namespace kaldex::convert
