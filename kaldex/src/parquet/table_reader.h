#pragma once
// Decoding whole top-level columns: every row group's chunks in parallel, then the pieces joined.

#include <filesystem>
#include <vector>

#include "kaldex/column.h"
#include "parquet/footer.h"

namespace kaldex::detail {

/// The named top-level fields (indices among the root's children), each as one parsed column.
std::vector<ParsedColumn> read_fields(const std::filesystem::path& path, const ParquetFooter& footer,
                                      const std::vector<std::size_t>& fields);

}  // namespace kaldex::detail
