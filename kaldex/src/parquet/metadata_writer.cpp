// Encoding FileMetaData and page headers in the Thrift compact protocol, for the writer.
#include "parquet/metadata.h"
#include "parquet/thrift_compact.h"

namespace kaldex::detail {

namespace {

// Writes a struct with nothing in it under the given id. The Parquet unions use such members as
// plain markers: the id alone carries the choice, so there is no content to encode.
void write_empty_struct_field(CompactWriter& w, int id) {
    w.field(id, CompactType::Struct);
    w.begin_struct();
    w.end_struct();
}

// Writes the annotation as a Thrift union: an outer struct in which the one field present names
// the kind. The ids 1, 8 and 10 in the switch are the union's member ids, a numbering separate
// from field 10 of the schema element that holds it. The caller skips Kind::None, so a column
// without an annotation gets no field at all.
void write_logical_type(CompactWriter& w, const LogicalType& t) {
    using K = LogicalType::Kind;
    w.field(10, CompactType::Struct);
    w.begin_struct();
    switch (t.kind) {
        case K::String:
            write_empty_struct_field(w, 1);
            break;
        case K::Timestamp:
            w.field(8, CompactType::Struct);
            w.begin_struct();
            w.field_bool(1, t.adjusted_to_utc);
            w.field(2, CompactType::Struct);
            w.begin_struct();
            // The time unit is a union too, and its member id is the enum value plus one: a unit
            // with value 0 becomes field 1, one with value 1 becomes field 2. Reordering the
            // enumerators would therefore change the unit stored in files.
            write_empty_struct_field(w, static_cast<int>(t.unit) + 1);
            w.end_struct();
            w.end_struct();
            break;
        case K::Integer:
            w.field(10, CompactType::Struct);
            w.begin_struct();
            w.field(1, CompactType::Byte);
            // A byte has no variable-length form in the compact protocol, so the width follows its
            // field header as one raw byte; 64 is stored as 0x40.
            w.bytes().push_back(static_cast<std::uint8_t>(t.bit_width));
            w.field_bool(2, t.is_signed);
            w.end_struct();
            break;
        default:
            break;
    }
    w.end_struct();
}

// Fields that are unset are left out instead of being written as zero, because presence has
// meaning here: a leaf has a type and no child count, a group the reverse.
void write_schema_element(CompactWriter& w, const SchemaElement& e) {
    w.begin_struct();
    if (e.type) w.field_i32(1, static_cast<std::int32_t>(*e.type));
    if (e.repetition) w.field_i32(3, static_cast<std::int32_t>(*e.repetition));
    w.field_binary(4, e.name);
    if (e.num_children > 0) w.field_i32(5, e.num_children);
    // The converted type is the older form of the annotation and is written next to the logical
    // type, so readers that know only one of the two still find it.
    if (e.converted_type != ConvertedType::None) w.field_i32(6, static_cast<std::int32_t>(e.converted_type));
    if (e.logical.kind != LogicalType::Kind::None) write_logical_type(w, e.logical);
    w.end_struct();
}

// The struct is written even when no statistic is known; readers then find it empty. Max goes
// before min because ids ascend within a struct, and max has the lower one, 5 against 6.
void write_statistics(CompactWriter& w, int id, const Statistics& s) {
    w.field(id, CompactType::Struct);
    w.begin_struct();
    if (s.null_count) w.field_i64(3, *s.null_count);
    if (s.max_value) w.field_binary(5, *s.max_value);
    if (s.min_value) w.field_binary(6, *s.min_value);
    w.end_struct();
}

void write_column_meta(CompactWriter& w, const ColumnMetaData& m) {
    w.field(3, CompactType::Struct);
    w.begin_struct();
    w.field_i32(1, static_cast<std::int32_t>(m.type));
    w.field(2, CompactType::List);
    // The header fixes the element count and type, and the elements follow without headers of
    // their own. Exactly that many must be written, or the reader takes the next bytes for list
    // elements.
    w.list_header(m.encodings.size(), CompactType::I32);
    for (Encoding e : m.encodings) w.i32(static_cast<std::int32_t>(e));
    w.field(3, CompactType::List);
    w.list_header(m.path_in_schema.size(), CompactType::Binary);
    for (const auto& p : m.path_in_schema) w.binary(p);
    w.field_i32(4, static_cast<std::int32_t>(m.codec));
    w.field_i64(5, m.num_values);
    w.field_i64(6, m.total_uncompressed_size);
    w.field_i64(7, m.total_compressed_size);
    w.field_i64(9, m.data_page_offset);
    // Left out when the chunk has no dictionary page, since any number here would be read as a
    // real position.
    if (m.dictionary_page_offset) w.field_i64(11, *m.dictionary_page_offset);
    write_statistics(w, 12, m.statistics);
    w.end_struct();
}

void write_row_group(CompactWriter& w, const RowGroup& g) {
    w.begin_struct();
    w.field(1, CompactType::List);
    w.list_header(g.columns.size(), CompactType::Struct);
    for (const ColumnChunk& c : g.columns) {
        w.begin_struct();
        // The chunk begins with its dictionary page when it has one, so that offset wins: a
        // dictionary at 4 and data at 120 give 4, while without a dictionary the result is 120.
        // Both must already be positions in the file, not in the chunk.
        const std::int64_t offset = c.meta.dictionary_page_offset.value_or(c.meta.data_page_offset);
        w.field_i64(2, offset);
        write_column_meta(w, c.meta);
        w.end_struct();
    }
    w.field_i64(2, g.total_byte_size);
    w.field_i64(3, g.num_rows);
    w.end_struct();
}

}  // namespace

std::vector<std::uint8_t> serialize_file_metadata(const FileMetaData& meta) {
    CompactWriter w;
    w.begin_struct();
    w.field_i32(1, meta.version);
    w.field(2, CompactType::List);
    // The schema tree is stored flat, parents before children, and readers rebuild it from the
    // child counts. The order of meta.schema is therefore part of the format and is kept as it
    // stands.
    w.list_header(meta.schema.size(), CompactType::Struct);
    for (const auto& e : meta.schema) write_schema_element(w, e);
    w.field_i64(3, meta.num_rows);
    w.field(4, CompactType::List);
    w.list_header(meta.row_groups.size(), CompactType::Struct);
    for (const auto& g : meta.row_groups) write_row_group(w, g);
    if (!meta.key_value_metadata.empty()) {
        w.field(5, CompactType::List);
        w.list_header(meta.key_value_metadata.size(), CompactType::Struct);
        for (const auto& [key, value] : meta.key_value_metadata) {
            w.begin_struct();
            w.field_binary(1, key);
            w.field_binary(2, value);
            w.end_struct();
        }
    }
    w.field_binary(6, meta.created_by);
    // Column orders: every column uses its type's defined order, so readers trust min and max.
    const std::size_t leaves = meta.row_groups.empty() ? 0 : meta.row_groups.front().columns.size();
    // The count comes from the first row group, so it relies on each group having the same
    // columns. Without row groups the list is written with zero entries.
    w.field(7, CompactType::List);
    w.list_header(leaves, CompactType::Struct);
    for (std::size_t i = 0; i < leaves; ++i) {
        w.begin_struct();
        write_empty_struct_field(w, 1);
        w.end_struct();
    }
    w.end_struct();
    // bytes() gives access to the writer's own buffer, so without the explicit move the whole
    // buffer would be copied on return.
    return std::move(w.bytes());
}

// The type in field 1 tells readers which of the nested structs to expect, so the caller must fill
// the one that matches it. The two sizes describe the page body that follows, without this header.
std::vector<std::uint8_t> serialize_page_header(const PageHeader& h) {
    CompactWriter w;
    w.begin_struct();
    w.field_i32(1, static_cast<std::int32_t>(h.type));
    w.field_i32(2, h.uncompressed_page_size);
    w.field_i32(3, h.compressed_page_size);
    if (h.data) {
        w.field(5, CompactType::Struct);
        w.begin_struct();
        w.field_i32(1, h.data->num_values);
        w.field_i32(2, static_cast<std::int32_t>(h.data->encoding));
        w.field_i32(3, static_cast<std::int32_t>(h.data->definition_level_encoding));
        w.field_i32(4, static_cast<std::int32_t>(h.data->repetition_level_encoding));
        w.end_struct();
    }
    if (h.dictionary) {
        w.field(7, CompactType::Struct);
        w.begin_struct();
        w.field_i32(1, h.dictionary->num_values);
        w.field_i32(2, static_cast<std::int32_t>(h.dictionary->encoding));
        w.end_struct();
    }
    w.end_struct();
    return std::move(w.bytes());
}

}  // namespace kaldex::detail
