#pragma once
// What a leaf column's values mean: its physical type read through its logical (or legacy
// converted) type annotation, and the Kaldex element type that results.

#include <cstdint>
#include <string>

#include "kaldex/dtype.h"
#include "parquet/schema_tree.h"

namespace kaldex::detail {

struct LeafKind {
    enum class Meaning : std::uint8_t {
        Bool,
        Integer,
        Float32,
        Float64,
        Float16,
        Timestamp,
        Int96Timestamp,
        Date,
        Time,
        Decimal,
        Text,
        Uuid,
        Bytes,
    };
    Meaning meaning = Meaning::Bytes;
    DType dtype = DType::Object;   // element type of the values as read
    std::int64_t ns_per_unit = 1;  // timestamps and times
    int scale = 0;                 // decimals
};

LeafKind leaf_kind(const SchemaNode& leaf);

/// "INT64", "BYTE_ARRAY", ... and the annotation as text ("STRING", "TIMESTAMP(MICROS, UTC)", "").
std::string physical_type_name(PhysicalType type);
std::string logical_type_name(const SchemaElement& element);

}  // namespace kaldex::detail
