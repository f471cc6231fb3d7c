/*
 * Decides how the values of a schema leaf are to be read, and names its types for display.
 * leaf_kind and logical_type_name both start from effective_type, which prefers the logical
 * annotation and falls back to the legacy converted one, so the two agree on what a column is.
 * leaf_kind then combines that with the physical type into a meaning, an element type and, where
 * needed, a scale or time unit. Annotations that do not suit the physical type mostly fall back to
 * the plain type; a misplaced decimal or an odd integer width is corrupt.
 */
#include "parquet/leaf_kind.h"

#include "kaldex/errors.h"

namespace kaldex::detail {

namespace {

using K = LogicalType::Kind;
using M = LeafKind::Meaning;

std::int64_t ns_per(LogicalType::Unit unit) {
    switch (unit) {
        case LogicalType::Unit::Millis:
            return 1'000'000;
        case LogicalType::Unit::Micros:
            return 1'000;
        case LogicalType::Unit::Nanos:
            return 1;
    }
    return 1;
}

DType integer_dtype(int bits, bool is_signed) {
    switch (bits) {
        case 8:
            return is_signed ? DType::Int8 : DType::UInt8;
        case 16:
            return is_signed ? DType::Int16 : DType::UInt16;
        case 32:
            return is_signed ? DType::Int32 : DType::UInt32;
        case 64:
            return is_signed ? DType::Int64 : DType::UInt64;
        default:
            // The width comes from the file, so a value such as 24 is treated as damage rather
            // than rounded to a supported width.
            corrupt("an integer annotation has bit width " + std::to_string(bits));
    }
}

/// The legacy converted type as a logical type, for files written before logical types.
LogicalType from_converted(const SchemaElement& e) {
    LogicalType t;
    // Captures t by reference, so each call fills in the type being returned.
    auto integer = [&](int bits, bool is_signed) {
        t.kind = K::Integer;
        t.bit_width = bits;
        t.is_signed = is_signed;
    };
    switch (e.converted_type) {
        case ConvertedType::Utf8:
            t.kind = K::String;
            break;
        case ConvertedType::Enum:
            t.kind = K::Enum;
            break;
        case ConvertedType::Json:
            t.kind = K::Json;
            break;
        case ConvertedType::Bson:
            t.kind = K::Bson;
            break;
        case ConvertedType::Decimal:
            t.kind = K::Decimal;
            // The legacy form keeps scale and precision on the schema element itself, not in the
            // annotation.
            t.scale = e.scale;
            t.precision = e.precision;
            break;
        case ConvertedType::Date:
            t.kind = K::Date;
            break;
        case ConvertedType::TimeMillis:
            t.kind = K::Time;
            t.unit = LogicalType::Unit::Millis;
            break;
        case ConvertedType::TimeMicros:
            t.kind = K::Time;
            t.unit = LogicalType::Unit::Micros;
            break;
        case ConvertedType::TimestampMillis:
            t.kind = K::Timestamp;
            t.unit = LogicalType::Unit::Millis;
            break;
        case ConvertedType::TimestampMicros:
            t.kind = K::Timestamp;
            t.unit = LogicalType::Unit::Micros;
            break;
        case ConvertedType::UInt8:
            integer(8, false);
            break;
        case ConvertedType::UInt16:
            integer(16, false);
            break;
        case ConvertedType::UInt32:
            integer(32, false);
            break;
        case ConvertedType::UInt64:
            integer(64, false);
            break;
        case ConvertedType::Int8:
            integer(8, true);
            break;
        case ConvertedType::Int16:
            integer(16, true);
            break;
        case ConvertedType::Int32:
            integer(32, true);
            break;
        case ConvertedType::Int64:
            integer(64, true);
            break;
        // Without a converted type handled above, t stays as constructed and leaf_kind goes by the
        // physical type.
        default:
            break;
    }
    return t;
}

LogicalType effective_type(const SchemaElement& e) {
    // Other counts as absent here, so a logical type that was not recognised can still be replaced
    // by the converted type beside it.
    if (e.logical.kind != K::None && e.logical.kind != K::Other) return e.logical;
    return from_converted(e);
}

LeafKind make(M meaning, DType dtype) {
    LeafKind k;
    k.meaning = meaning;
    k.dtype = dtype;
    return k;
}

}  // namespace

LeafKind leaf_kind(const SchemaNode& leaf) {
    const SchemaElement& e = leaf.element;
    const LogicalType t = effective_type(e);
    // Requires a leaf with a physical type; the optional is read without a test.
    const PhysicalType p = *e.type;
    // Handled before the switch because decimals may sit on several physical types: INT32, INT64
    // and both byte array forms give the same kind.
    if (t.kind == K::Decimal) {
        if (p == PhysicalType::Boolean || p == PhysicalType::Float || p == PhysicalType::Double ||
            p == PhysicalType::Int96)
            corrupt("a decimal annotation on a column of another type");
        LeafKind k = make(M::Decimal, DType::Float64);
        // The scale goes along because the stored number is unscaled: 12345 with scale 2 stands
        // for 123.45.
        k.scale = t.scale;
        return k;
    }
    switch (p) {
        case PhysicalType::Boolean:
            return make(M::Bool, DType::Bool);
        case PhysicalType::Int32:
        case PhysicalType::Int64: {
            const bool wide = p == PhysicalType::Int64;
            // The annotation's width decides the element type, not the physical one: an INT32
            // column marked as 8 bits unsigned becomes UInt8.
            if (t.kind == K::Integer) return make(M::Integer, integer_dtype(t.bit_width, t.is_signed));
            // A date counts only on INT32; on INT64 it drops through to plain Int64.
            if (t.kind == K::Date && !wide) return make(M::Date, DType::Object);
            // Unlike dates and timestamps, times are accepted at either width, and the unit comes
            // from the annotation alone.
            if (t.kind == K::Time) {
                LeafKind k = make(M::Time, DType::Object);
                k.ns_per_unit = ns_per(t.unit);
                return k;
            }
            // On INT32 a timestamp annotation is passed over and the column reads as Int32.
            if (t.kind == K::Timestamp && wide) {
                LeafKind k = make(M::Timestamp, DType::DateTime);
                k.ns_per_unit = ns_per(t.unit);
                return k;
            }
            return make(M::Integer, wide ? DType::Int64 : DType::Int32);
        }
        case PhysicalType::Int96:
            // No annotation is consulted: INT96 is read as a timestamp whatever the schema says.
            return make(M::Int96Timestamp, DType::DateTime);
        case PhysicalType::Float:
            return make(M::Float32, DType::Float32);
        case PhysicalType::Double:
            return make(M::Float64, DType::Float64);
        case PhysicalType::ByteArray:
            if (t.kind == K::String || t.kind == K::Enum || t.kind == K::Json) return make(M::Text, DType::Object);
            // Bson and unannotated byte arrays stay raw bytes, as nothing says that they hold
            // text.
            return make(M::Bytes, DType::Object);
        case PhysicalType::FixedLenByteArray:
            // Uuid and Float16 hold only at their exact lengths of 16 and 2 bytes; with any other
            // length the column falls through to Bytes.
            if (t.kind == K::Uuid && e.type_length == 16) return make(M::Uuid, DType::Object);
            if (t.kind == K::Float16 && e.type_length == 2) return make(M::Float16, DType::Float16);
            // Of the text annotations only String counts for fixed lengths; Enum and Json columns
            // become Bytes here.
            if (t.kind == K::String) return make(M::Text, DType::Object);
            return make(M::Bytes, DType::Object);
    }
    return make(M::Bytes, DType::Object);
}

std::string physical_type_name(PhysicalType type) {
    switch (type) {
        case PhysicalType::Boolean:
            return "BOOLEAN";
        case PhysicalType::Int32:
            return "INT32";
        case PhysicalType::Int64:
            return "INT64";
        case PhysicalType::Int96:
            return "INT96";
        case PhysicalType::Float:
            return "FLOAT";
        case PhysicalType::Double:
            return "DOUBLE";
        case PhysicalType::ByteArray:
            return "BYTE_ARRAY";
        case PhysicalType::FixedLenByteArray:
            return "FIXED_LEN_BYTE_ARRAY";
    }
    return "UNKNOWN";
}

std::string logical_type_name(const SchemaElement& element) {
    const LogicalType t = effective_type(element);
    const char* units[] = {"MILLIS", "MICROS", "NANOS"};
    // Indexes by the enumerator's value, so the order of the names must match that of
    // LogicalType::Unit. Only the time and timestamp names use the result.
    const std::string unit = units[static_cast<int>(t.unit)];
    switch (t.kind) {
        case K::String:
            return "STRING";
        case K::Map:
            return "MAP";
        case K::List:
            return "LIST";
        case K::Enum:
            return "ENUM";
        case K::Decimal:
            return "DECIMAL(" + std::to_string(t.precision) + ", " + std::to_string(t.scale) + ")";
        case K::Date:
            return "DATE";
        case K::Time:
            // The closing bracket belongs to both branches, giving for example TIME(MICROS, UTC)
            // or TIME(MICROS).
            return "TIME(" + unit + (t.adjusted_to_utc ? ", UTC)" : ")");
        case K::Timestamp:
            return "TIMESTAMP(" + unit + (t.adjusted_to_utc ? ", UTC)" : ")");
        case K::Integer:
            return std::string(t.is_signed ? "INT(" : "UINT(") + std::to_string(t.bit_width) + ")";
        case K::Unknown:
            return "NULL";
        case K::Json:
            return "JSON";
        case K::Bson:
            return "BSON";
        case K::Uuid:
            return "UUID";
        case K::Float16:
            return "FLOAT16";
        default:
            // An empty name means that the column has no annotation with a name here.
            return "";
    }
}

}  // namespace kaldex::detail
