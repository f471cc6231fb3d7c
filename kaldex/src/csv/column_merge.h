#pragma once
// Joining a column's chunks into the column's vector.

#include <vector>

#include "csv/column_chunk.h"
#include "csv/growable_buffer.h"
#include "kaldex/array.h"

namespace kaldex::csv {

/// The pieces of one column, one per chunk in row order, and the kind they join to. Text
/// columns must hold texts for all their rows (see ColumnChunk::prepend_texts). Numbers are
/// joined in target, which holds room for all rows and may already hold chunks' cells at their
/// slots (see ColumnChunk::place), each slot at or after where its chunk's rows belong.
struct ColumnPieces {
    std::vector<ColumnChunk*> chunks;
    ColumnKind kind = ColumnKind::Empty;
    GrowableBuffer<std::uint64_t>* target = nullptr;
};

/// The column's vector by the column-to-vector rule: integers and booleans (float64 with NaN
/// when entries are missing), float64, or texts (missing entries absent); a column of nothing
/// but missing entries is float64 NaN. Releases the chunks' entries as it goes.
Array merge_column(const ColumnPieces& pieces);

}  // namespace kaldex::csv
