#pragma once
// The final column names of a table.

#include <cstddef>
#include <string>
#include <vector>

namespace kaldex::csv {

/// "col_0", "col_1", ... for a table without a header.
std::vector<std::string> generated_names(std::size_t n_columns);

/// Header names trimmed; an empty one becomes "col_{i}"; a repeated one gets "_2" at its second
/// use, "_3" at its third, and so on, skipping any suffix that would meet a name already given.
std::vector<std::string> header_names(const std::vector<std::string>& parsed);

}  // namespace kaldex::csv
