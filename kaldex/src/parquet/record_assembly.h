#pragma once
// Nested columns (lists, structs, maps, repeated fields) rebuilt row by row from the levels of
// their leaves, each row one generic value.

#include <vector>

#include "kaldex/array.h"
#include "parquet/column_chunk_reader.h"
#include "parquet/schema_tree.h"

namespace kaldex::detail {

/// One leaf below the field: its levels and its dense values (leaf_array without a layout).
struct AssemblyLeaf {
    const LeafChunk* chunk = nullptr;
    Array values;
};

/// The rows of a top-level field; leaves are the field's leaves in schema order.
Array assemble_rows(const SchemaNode& field, const std::vector<AssemblyLeaf>& leaves, std::size_t rows);

}  // namespace kaldex::detail
