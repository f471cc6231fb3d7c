#pragma once
// Extremes of a numeric array for the summary lines, printed at the array's own precision.

#include <cstddef>
#include <string>

#include "kaldex/array.h"

namespace kaldex::detail {

struct Extremes {
    std::string min;
    std::string max;
    std::size_t nan_count = 0;  // not-a-number entries of a real array
    bool found = false;         // whether any entry took part
};

enum class NanRule {
    Propagate,  // any not-a-number makes both extremes nan
    Skip,       // not-a-number entries are left out
};
enum class InfRule {
    Include,     // infinities may be extremes
    FiniteOnly,  // only finite entries take part
};

/// Min and max of an integer, real or complex array (complex ordered by real, then imaginary part).
Extremes extremes(const Array& array, NanRule nan_rule, InfRule inf_rule);

}  // namespace kaldex::detail
