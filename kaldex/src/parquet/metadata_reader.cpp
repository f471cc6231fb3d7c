// Decoding FileMetaData and page headers from the Thrift compact protocol. Unknown fields are
// skipped; enumeration values are checked so that later code can switch on them safely.
#include "parquet/metadata.h"
#include "parquet/thrift_compact.h"

namespace kaldex::detail {

namespace {

// max is inclusive and must be the highest enumerator, so a new enumerator needs a new max at each
// call. The test comes before the cast: codec 8 with max 7 is reported as "unknown compression
// codec 8".
template <class E>
E enum_value(CompactReader& r, std::int32_t max, const char* what) {
    const std::int32_t v = r.i32();
    if (v < 0 || v > max) corrupt(std::string("unknown ") + what + " " + std::to_string(v));
    return static_cast<E>(v);
}

// Reads the list header and then runs the callback once per element. The callback has to consume
// exactly one element, or all later reads start at the wrong byte.
template <class F>
void read_list(CompactReader& r, F&& read_element) {
    CompactType element;
    const std::size_t n = r.list(element);
    for (std::size_t i = 0; i < n; ++i) read_element(element);
}

std::vector<std::string> read_string_list(CompactReader& r) {
    std::vector<std::string> out;
    read_list(r, [&](CompactType) { out.push_back(r.binary()); });
    return out;
}

// The unit is a Thrift union whose members are empty structs, so the field id alone carries the
// information: id 2 becomes 1, which is Micros. If no known member appears, Micros stays.
LogicalType::Unit read_time_unit(CompactReader& r) {
    LogicalType::Unit unit = LogicalType::Unit::Micros;
    r.read_struct([&](int id, CompactType) {
        // In these callbacks false means that the field was not consumed and read_struct has to
        // skip it; true means that its bytes have been read.
        if (id < 1 || id > 3) return false;
        unit = static_cast<LogicalType::Unit>(id - 1);
        // Even an empty struct has a stop byte, which this nested read consumes.
        r.read_struct([](int, CompactType) { return false; });
        return true;
    });
    return unit;
}

// Serves both Time and Timestamp, whose structs have the same two fields. boolean needs the field
// type because the compact protocol stores a boolean field's value in its type code.
void read_time_like(CompactReader& r, LogicalType& t) {
    r.read_struct([&](int id, CompactType type) {
        if (id == 1)
            t.adjusted_to_utc = r.boolean(type);
        else if (id == 2)
            t.unit = read_time_unit(r);
        else
            return false;
        return true;
    });
}

// LogicalType is a union, so the id of the field that is present selects the kind. The members
// with parameters fill the matching parts of t, and the others only set t.kind.
LogicalType read_logical_type(CompactReader& r) {
    using K = LogicalType::Kind;
    LogicalType t;
    r.read_struct([&](int id, CompactType type) {
        // Every member of the union is a struct; a field of another type is skipped and leaves
        // kind unchanged.
        if (type != CompactType::Struct) return false;
        switch (id) {
            case 1:
                t.kind = K::String;
                break;
            case 2:
                t.kind = K::Map;
                break;
            case 3:
                t.kind = K::List;
                break;
            case 4:
                t.kind = K::Enum;
                break;
            case 5:
                t.kind = K::Decimal;
                r.read_struct([&](int f, CompactType) {
                    if (f == 1)
                        t.scale = r.i32();
                    else if (f == 2)
                        t.precision = r.i32();
                    else
                        return false;
                    return true;
                });
                // Members with parameters have already read their own struct and must return here;
                // a break would reach the shared read below and consume a second struct.
                return true;
            case 6:
                t.kind = K::Date;
                break;
            case 7:
                t.kind = K::Time;
                read_time_like(r, t);
                return true;
            case 8:
                t.kind = K::Timestamp;
                read_time_like(r, t);
                return true;
            case 10:
                t.kind = K::Integer;
                // The width is a single byte in the format, not an i32, so it is read according to
                // the field type found. The sign flag likewise takes its value from the type.
                r.read_struct([&](int f, CompactType ft) {
                    if (f == 1)
                        t.bit_width = static_cast<int>(r.integer(ft));
                    else if (f == 2)
                        t.is_signed = r.boolean(ft);
                    else
                        return false;
                    return true;
                });
                return true;
            case 11:
                t.kind = K::Unknown;
                break;
            case 12:
                t.kind = K::Json;
                break;
            case 13:
                t.kind = K::Bson;
                break;
            case 14:
                t.kind = K::Uuid;
                break;
            case 15:
                t.kind = K::Float16;
                break;
            default:
                // Recorded even though the field is then skipped, so that an annotation unknown to
                // this reader can be told from no annotation at all. Id 9, for instance, gives
                // Other.
                t.kind = K::Other;
                return false;
        }
        // Reached by the kinds without parameters through break: reads their struct to its end and
        // ignores any fields in it.
        r.read_struct([](int, CompactType) { return false; });
        return true;
    });
    return t;
}

// Fields that are absent keep their defaults, so a group node ends up without a type and an
// element without annotations has ConvertedType::None and Kind::None. The old and the new
// annotation are both kept as read; choosing between them is left to later code.
SchemaElement read_schema_element(CompactReader& r) {
    SchemaElement e;
    r.read_struct([&](int id, CompactType) {
        switch (id) {
            case 1:
                e.type = enum_value<PhysicalType>(r, 7, "physical type");
                return true;
            case 2:
                e.type_length = r.i32();
                return true;
            case 3:
                e.repetition = enum_value<Repetition>(r, 2, "repetition");
                return true;
            case 4:
                e.name = r.binary();
                return true;
            case 5:
                e.num_children = r.i32();
                return true;
            case 6:
                e.converted_type = enum_value<ConvertedType>(r, 21, "converted type");
                return true;
            case 7:
                e.scale = r.i32();
                return true;
            case 8:
                e.precision = r.i32();
                return true;
            case 10:
                e.logical = read_logical_type(r);
                return true;
            default:
                return false;
        }
    });
    return e;
}

// Older files store the bounds in fields 1 and 2, newer ones in 5 and 6. In both pairs the maximum
// comes first, which is easy to swap by mistake.
Statistics read_statistics(CompactReader& r) {
    Statistics s;
    // Kept apart until the whole struct is read, so the newer fields win in whatever order the
    // fields arrive.
    std::optional<std::string> legacy_min, legacy_max;
    r.read_struct([&](int id, CompactType) {
        switch (id) {
            case 1:
                legacy_max = r.binary();
                return true;
            case 2:
                legacy_min = r.binary();
                return true;
            case 3:
                s.null_count = r.i64();
                return true;
            case 5:
                s.max_value = r.binary();
                return true;
            case 6:
                s.min_value = r.binary();
                return true;
            default:
                return false;
        }
    });
    // Each bound falls back by itself: a struct with max_value and only a legacy minimum uses one
    // of each. If both forms are missing the bound stays empty.
    if (!s.min_value) s.min_value = legacy_min;
    if (!s.max_value) s.max_value = legacy_max;
    return s;
}

// Unlisted fields, such as 8 and 10, are skipped. dictionary_page_offset becomes engaged only when
// field 11 is present, which tells a missing offset from an offset of zero.
ColumnMetaData read_column_meta(CompactReader& r) {
    ColumnMetaData m;
    r.read_struct([&](int id, CompactType) {
        switch (id) {
            case 1:
                m.type = enum_value<PhysicalType>(r, 7, "physical type");
                return true;
            case 2:
                // Each encoding is checked as it is read, so a single unknown one rejects the
                // whole metadata, even if no page uses it.
                read_list(r, [&](CompactType) { m.encodings.push_back(enum_value<Encoding>(r, 9, "encoding")); });
                return true;
            case 3:
                m.path_in_schema = read_string_list(r);
                return true;
            case 4:
                m.codec = enum_value<Codec>(r, 7, "compression codec");
                return true;
            case 5:
                m.num_values = r.i64();
                return true;
            case 6:
                m.total_uncompressed_size = r.i64();
                return true;
            case 7:
                m.total_compressed_size = r.i64();
                return true;
            case 9:
                m.data_page_offset = r.i64();
                return true;
            case 11:
                m.dictionary_page_offset = r.i64();
                return true;
            case 12:
                m.statistics = read_statistics(r);
                return true;
            default:
                return false;
        }
    });
    return m;
}

ColumnChunk read_column_chunk(CompactReader& r) {
    ColumnChunk c;
    // A default ColumnMetaData would look like an uncompressed Boolean column with no values, so
    // its presence has to be tracked separately.
    bool has_meta = false;
    r.read_struct([&](int id, CompactType) {
        if (id == 1)
            c.file_path = r.binary();
        else if (id == 3) {
            c.meta = read_column_meta(r);
            has_meta = true;
        } else
            return false;
        return true;
    });
    // The format lets this field be absent, but nothing in the column could be located without it,
    // so the chunk is refused. The check has to wait until the struct has been read to its end.
    if (!has_meta) corrupt("a column chunk has no metadata");
    return c;
}

// Chunks are appended in file order, which in Parquet is the order of the schema's leaves, so a
// position in columns identifies the leaf.
RowGroup read_row_group(CompactReader& r) {
    RowGroup g;
    r.read_struct([&](int id, CompactType) {
        switch (id) {
            case 1:
                read_list(r, [&](CompactType) { g.columns.push_back(read_column_chunk(r)); });
                return true;
            case 2:
                g.total_byte_size = r.i64();
                return true;
            case 3:
                g.num_rows = r.i64();
                return true;
            default:
                return false;
        }
    });
    return g;
}

// An entry without a value yields an empty string as its second part, the same as an entry whose
// value is empty.
std::pair<std::string, std::string> read_key_value(CompactReader& r) {
    std::pair<std::string, std::string> kv;
    r.read_struct([&](int id, CompactType) {
        if (id == 1)
            kv.first = r.binary();
        else if (id == 2)
            kv.second = r.binary();
        else
            return false;
        return true;
    });
    return kv;
}

}  // namespace

// All nested readers share the one CompactReader and so advance a single position; each must
// consume its own field completely before the next one is read. Lists keep their file order, and
// for the schema that order is what encodes the tree.
FileMetaData parse_file_metadata(ByteCursor& in) {
    CompactReader r(in);
    FileMetaData m;
    r.read_struct([&](int id, CompactType) {
        switch (id) {
            case 1:
                m.version = r.i32();
                return true;
            case 2:
                read_list(r, [&](CompactType) { m.schema.push_back(read_schema_element(r)); });
                return true;
            case 3:
                m.num_rows = r.i64();
                return true;
            case 4:
                read_list(r, [&](CompactType) { m.row_groups.push_back(read_row_group(r)); });
                return true;
            case 5:
                read_list(r, [&](CompactType) { m.key_value_metadata.push_back(read_key_value(r)); });
                return true;
            case 6:
                m.created_by = r.binary();
                return true;
            default:
                return false;
        }
    });
    return m;
}

// Reads one page header in the same way as the footer. Fields without a case, such as the checksum
// in field 4, are skipped.
PageHeader parse_page_header(ByteCursor& in) {
    CompactReader r(in);
    PageHeader h;
    r.read_struct([&](int id, CompactType) {
        switch (id) {
            case 1:
                h.type = enum_value<PageType>(r, 3, "page type");
                return true;
            case 2:
                h.uncompressed_page_size = r.i32();
                return true;
            case 3:
                h.compressed_page_size = r.i32();
                return true;
            case 5: {
                // Filled as a local and stored only once its struct is complete, so the optional
                // is engaged exactly when the field was present. The page statistics in field 5 of
                // this struct fall to the default branch, and h.statistics stays empty.
                DataPageHeader d;
                r.read_struct([&](int f, CompactType) {
                    switch (f) {
                        case 1:
                            d.num_values = r.i32();
                            return true;
                        case 2:
                            d.encoding = enum_value<Encoding>(r, 9, "encoding");
                            return true;
                        case 3:
                            d.definition_level_encoding = enum_value<Encoding>(r, 9, "encoding");
                            return true;
                        case 4:
                            d.repetition_level_encoding = enum_value<Encoding>(r, 9, "encoding");
                            return true;
                        default:
                            return false;
                    }
                });
                h.data = d;
                return true;
            }
            // The dictionary page's sorted flag, field 3, is not kept.
            case 7: {
                DictionaryPageHeader d;
                r.read_struct([&](int f, CompactType) {
                    if (f == 1)
                        d.num_values = r.i32();
                    else if (f == 2)
                        d.encoding = enum_value<Encoding>(r, 9, "encoding");
                    else
                        return false;
                    return true;
                });
                h.dictionary = d;
                return true;
            }
            case 8: {
                DataPageHeaderV2 d;
                // This callback names the field type because field 7 is a boolean, whose value
                // lies in that type. When field 7 is absent, is_compressed stays true.
                r.read_struct([&](int f, CompactType ft) {
                    switch (f) {
                        case 1:
                            d.num_values = r.i32();
                            return true;
                        case 2:
                            d.num_nulls = r.i32();
                            return true;
                        case 3:
                            d.num_rows = r.i32();
                            return true;
                        case 4:
                            d.encoding = enum_value<Encoding>(r, 9, "encoding");
                            return true;
                        case 5:
                            d.definition_levels_byte_length = r.i32();
                            return true;
                        case 6:
                            d.repetition_levels_byte_length = r.i32();
                            return true;
                        case 7:
                            d.is_compressed = r.boolean(ft);
                            return true;
                        default:
                            return false;
                    }
                });
                h.data_v2 = d;
                return true;
            }
            default:
                return false;
        }
    });
    // Checked after the whole struct because fields may come in any order. An absent size stays 0
    // and passes, as an empty page does.
    if (h.uncompressed_page_size < 0 || h.compressed_page_size < 0) corrupt("a page header gives a negative size");
    return h;
}

}  // namespace kaldex::detail
