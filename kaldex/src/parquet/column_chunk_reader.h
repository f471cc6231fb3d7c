#pragma once
// One column chunk of one row group, decoded page by page into its levels and values.

#include <cstdint>
#include <optional>
#include <vector>

#include "parquet/file_source.h"
#include "parquet/metadata.h"
#include "parquet/physical_values.h"
#include "parquet/schema_tree.h"

namespace kaldex::detail {

struct LeafChunk {
    std::size_t num_levels = 0;     // entries, nulls and empty lists included
    std::vector<std::uint8_t> def;  // empty when the leaf's max definition level is 0
    std::vector<std::uint8_t> rep;  // empty when the leaf's max repetition level is 0
    PhysicalValues values;          // the non-null values only
};

/// What one decoding thread reuses from chunk to chunk: memory already touched costs no page
/// faults, where fresh buffers for every chunk would cost as much again as the decoding.
struct ChunkBuffers {
    std::vector<std::uint8_t> bytes;      // the chunk as read from the file
    std::vector<std::uint8_t> page;       // one decompressed page after another
    std::optional<PhysicalValues> spare;  // values a finished chunk has given back
};

LeafChunk read_column_chunk(FileSource& file, std::uint64_t data_end, const ColumnChunk& chunk, const SchemaNode& leaf,
                            ChunkBuffers& buffers);

}  // namespace kaldex::detail
