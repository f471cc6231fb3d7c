#pragma once
// One column chunk of one row group, decoded page by page into its levels and values.

#include <cstdint>
#include <vector>

#include "parquet/file_source.h"
#include "parquet/metadata.h"
#include "parquet/physical_values.h"
#include "parquet/schema_tree.h"

namespace kaldex::detail {

struct LeafChunk {
    std::size_t num_levels = 0;        // entries, nulls and empty lists included
    std::vector<std::uint8_t> def;     // empty when the leaf's max definition level is 0
    std::vector<std::uint8_t> rep;     // empty when the leaf's max repetition level is 0
    PhysicalValues values;             // the non-null values only
};

LeafChunk read_column_chunk(FileSource& file, std::uint64_t data_end, const ColumnChunk& chunk,
                            const SchemaNode& leaf);

}  // namespace kaldex::detail
