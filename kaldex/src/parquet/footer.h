#pragma once
// The file's frame: magic bytes at both ends and the footer with the file metadata.

#include <cstdint>

#include "parquet/file_source.h"
#include "parquet/metadata.h"
#include "parquet/schema_tree.h"

namespace kaldex::detail {

struct ParquetFooter {
    FileMetaData meta;
    SchemaTree schema;
    std::uint64_t data_end = 0;  // where the footer begins: column data lies before it

    ParquetFooter() = default;
    ParquetFooter(const ParquetFooter&) = delete;  // the schema's leaf pointers point into itself
    ParquetFooter& operator=(const ParquetFooter&) = delete;
    ParquetFooter(ParquetFooter&&) = default;
};

/// Reads and checks the frame and the metadata: magic, footer length, schema, row-group counts.
ParquetFooter read_footer(FileSource& file);

}  // namespace kaldex::detail
