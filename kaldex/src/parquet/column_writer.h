#pragma once
// Encoding one column chunk for the writer: the column's Parquet type, its pages (PLAIN values,
// or a dictionary for texts where that is smaller), levels for missing entries, statistics.

#include <cstdint>
#include <string>
#include <vector>

#include "kaldex/array.h"
#include "parquet/metadata.h"

namespace kaldex::detail {

/// How one table column is stored.
struct WriteColumn {
    std::string name;
    PhysicalType physical = PhysicalType::Double;
    LogicalType logical;
    ConvertedType converted = ConvertedType::None;
    bool optional = false;  // some entries are missing
};

/// The storage of a column; fails for element types or entries that cannot be stored.
WriteColumn plan_write_column(const std::string& name, const Array& values);

SchemaElement schema_element(const WriteColumn& column);

struct EncodedChunk {
    std::vector<std::uint8_t> bytes;  // pages with their headers
    ColumnMetaData meta;              // offsets relative to the chunk's first byte
};

/// Rows [begin, end) of the column as one column chunk.
EncodedChunk encode_column_chunk(const WriteColumn& column, const Array& values, std::size_t begin, std::size_t end,
                                 Codec codec);

}  // namespace kaldex::detail
