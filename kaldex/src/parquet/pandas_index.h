#pragma once
// The table-index declaration that pandas writes into the key-value metadata ("pandas"):
// which stored columns are index columns, their names, and range indexes kept as metadata only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parquet/metadata.h"

namespace kaldex::detail {

struct IndexDeclaration {
    bool is_range = false;
    std::string field_name;                      // the stored column (stored indexes)
    std::optional<std::string> name;             // the index's own name; absent when unnamed
    std::int64_t start = 0, stop = 0, step = 1;  // range indexes
};

/// The declared indexes in order; none when the metadata is missing or not understood.
std::vector<IndexDeclaration> pandas_index_declarations(const KeyValueList& metadata);

}  // namespace kaldex::detail
