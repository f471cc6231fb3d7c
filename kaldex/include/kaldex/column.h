#pragma once
// The column-to-vector rule: how a table column, as a reader parsed it, becomes the vector that
// records and the store hold. Parquet, CSV and merged tables all go through it.

#include <cstdint>
#include <vector>

#include "kaldex/array.h"

namespace kaldex {

/// One parsed column: its values in the type as read, and which entries are present.
/// An empty mask means every entry is present; entries marked missing may hold any filler.
struct ParsedColumn {
    Array values;
    std::vector<std::uint8_t> present;

    bool has_missing() const;
};

/// Date-times stay date-times (missing entries not-a-time); integers and booleans keep their
/// type unless an entry is missing, then they become float64 with NaN there; floating and complex
/// columns become float64 / complex128 (missing NaN); anything else becomes generic values with
/// missing entries absent.
Array column_to_vector(const ParsedColumn& column);

}  // namespace kaldex
