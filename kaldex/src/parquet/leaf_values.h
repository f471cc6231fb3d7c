#pragma once
// A leaf's decoded values as a Kaldex array of the leaf kind's element type.

#include <cstdint>
#include <vector>

#include "kaldex/array.h"
#include "parquet/leaf_kind.h"
#include "parquet/physical_values.h"

namespace kaldex::detail {

/// Where the values sit among the entries: with rows, entry i holds a value when
/// rows->def[i] == max_def and is missing otherwise; without, the values are dense.
struct RowLayout {
    const std::vector<std::uint8_t>* def = nullptr;
    int max_def = 0;
};

/// The values as an array: one element per entry when a layout is given (missing entries get
/// a filler, or an absent value in generic arrays), else one per value. Values already in
/// their final type are moved, not copied.
Array leaf_array(const LeafKind& kind, PhysicalValues&& values, RowLayout layout = {});

/// The values written straight into out, one element of kind.dtype per entry (entries of them,
/// or the chunk is corrupt), as leaf_array would give them; false, with nothing written, for
/// kinds that leaf_array alone converts.
bool leaf_values_into(const LeafKind& kind, const PhysicalValues& values, RowLayout layout, void* out,
                      std::size_t entries);

/// Texts as a text vector, one entry per entry of the layout (absent where missing); the
/// texts' byte buffer is moved into it, not copied.
Array text_array(ByteArrays&& texts, RowLayout layout = {});

}  // namespace kaldex::detail
