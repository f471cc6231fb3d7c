#pragma once
// Which columns a table read yields, in order: the declared index columns that are kept (see
// below), then the stored columns that are not index columns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "parquet/footer.h"

namespace kaldex::detail {

struct PlannedColumn {
    std::string name;
    std::optional<std::size_t> field;  // top-level field index; absent for a range index
    std::int64_t start = 0, step = 1;  // range index values
};

/// An index with a name that no other column has comes first under its name; an unnamed
/// date-time index comes first as "timestamp" when no column has that name; other declared
/// indexes (row numberings in particular) are dropped.
std::vector<PlannedColumn> plan_columns(const ParquetFooter& footer);

std::vector<std::string> planned_names(const std::vector<PlannedColumn>& plan);

}  // namespace kaldex::detail
