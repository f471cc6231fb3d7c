/*
 * Holds Parquet footers and page headers in memory: the parse functions fill these structs from a
 * ByteCursor and the serialize functions turn them into bytes. FileMetaData is the root and owns
 * the schema list and the row groups, which in turn own their column chunks; a PageHeader stands
 * on its own. Optional members tell an absent field from a zero or empty one, while plain members
 * just keep their default.
 */
#pragma once
// The parts of the Parquet file metadata (FileMetaData, schema, row groups, column chunks, page
// headers) that Kaldex reads and writes, with the format's own enumeration values.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parquet/byte_cursor.h"

namespace kaldex::detail {

// The numbers are the ones stored in files, and the reader casts to them directly after a range
// check, so they must not be reordered.
enum class PhysicalType : std::int32_t {
    Boolean = 0,
    Int32 = 1,
    Int64 = 2,
    Int96 = 3,
    Float = 4,
    Double = 5,
    ByteArray = 6,
    FixedLenByteArray = 7,
};
enum class Repetition : std::int32_t { Required = 0, Optional = 1, Repeated = 2 };
// None never comes from a file: the reader accepts 0 to 21, so -1 can only mean that the field was
// absent.
enum class ConvertedType : std::int32_t {
    None = -1,
    Utf8 = 0,
    Map = 1,
    MapKeyValue = 2,
    List = 3,
    Enum = 4,
    Decimal = 5,
    Date = 6,
    TimeMillis = 7,
    TimeMicros = 8,
    TimestampMillis = 9,
    TimestampMicros = 10,
    UInt8 = 11,
    UInt16 = 12,
    UInt32 = 13,
    UInt64 = 14,
    Int8 = 15,
    Int16 = 16,
    Int32 = 17,
    Int64 = 18,
    Json = 19,
    Bson = 20,
    Interval = 21,
};
enum class Encoding : std::int32_t {
    Plain = 0,
    PlainDictionary = 2,
    Rle = 3,
    BitPacked = 4,
    DeltaBinaryPacked = 5,
    DeltaLengthByteArray = 6,
    DeltaByteArray = 7,
    RleDictionary = 8,
    ByteStreamSplit = 9,
};
enum class Codec : std::int32_t {
    Uncompressed = 0,
    Snappy = 1,
    Gzip = 2,
    Lzo = 3,
    Brotli = 4,
    Lz4 = 5,
    Zstd = 6,
    Lz4Raw = 7,
};
enum class PageType : std::int32_t { Data = 0, Index = 1, Dictionary = 2, DataV2 = 3 };

/// The logical type annotation (the LogicalType union), reduced to what the reader uses.
struct LogicalType {
    // Unlike the enums above, these ordinals are internal; read_logical_type maps the format's
    // field ids to them one by one.
    enum class Kind : std::uint8_t {
        None,
        String,
        Map,
        List,
        Enum,
        Decimal,
        Date,
        Time,
        Timestamp,
        Integer,
        Unknown,
        Json,
        Bson,
        Uuid,
        Float16,
        Other,
    };
    // The order matters, because read_time_unit casts the field id minus one: 1 is Millis, 2 is
    // Micros, 3 is Nanos.
    enum class Unit : std::uint8_t { Millis, Micros, Nanos };
    Kind kind = Kind::None;
    Unit unit = Unit::Micros;
    bool adjusted_to_utc = false;
    int bit_width = 0;
    bool is_signed = true;
    int scale = 0;
    int precision = 0;
};

// One node of the schema tree, which Parquet stores flattened in depth-first order; num_children
// says how many subtrees follow. Groups have no type, so an empty optional there is normal.
struct SchemaElement {
    std::optional<PhysicalType> type;
    std::int32_t type_length = 0;
    std::optional<Repetition> repetition;
    std::string name;
    std::int32_t num_children = 0;
    ConvertedType converted_type = ConvertedType::None;
    std::int32_t scale = 0;
    std::int32_t precision = 0;
    LogicalType logical;
};

// The bounds are raw encoded bytes and mean something only together with the column's physical
// type.
struct Statistics {
    std::optional<std::string> min_value;
    std::optional<std::string> max_value;
    std::optional<std::int64_t> null_count;
};

struct ColumnMetaData {
    PhysicalType type = PhysicalType::Boolean;
    std::vector<Encoding> encodings;
    std::vector<std::string> path_in_schema;
    Codec codec = Codec::Uncompressed;
    std::int64_t num_values = 0;
    std::int64_t total_uncompressed_size = 0;
    std::int64_t total_compressed_size = 0;
    std::int64_t data_page_offset = 0;
    std::optional<std::int64_t> dictionary_page_offset;
    Statistics statistics;
};

struct ColumnChunk {
    std::optional<std::string> file_path;
    ColumnMetaData meta;
};

struct RowGroup {
    std::vector<ColumnChunk> columns;
    std::int64_t total_byte_size = 0;
    std::int64_t num_rows = 0;
};

using KeyValueList = std::vector<std::pair<std::string, std::string>>;

struct FileMetaData {
    std::int32_t version = 1;
    std::vector<SchemaElement> schema;
    std::int64_t num_rows = 0;
    std::vector<RowGroup> row_groups;
    KeyValueList key_value_metadata;
    std::string created_by;
};

struct DataPageHeader {
    std::int32_t num_values = 0;
    Encoding encoding = Encoding::Plain;
    Encoding definition_level_encoding = Encoding::Rle;
    Encoding repetition_level_encoding = Encoding::Rle;
};

// In this page version the level bytes come first and are never compressed; is_compressed speaks
// of the values alone and counts as true when absent.
struct DataPageHeaderV2 {
    std::int32_t num_values = 0;
    std::int32_t num_nulls = 0;
    std::int32_t num_rows = 0;
    Encoding encoding = Encoding::Plain;
    std::int32_t definition_levels_byte_length = 0;
    std::int32_t repetition_levels_byte_length = 0;
    bool is_compressed = true;
};

struct DictionaryPageHeader {
    std::int32_t num_values = 0;
    Encoding encoding = Encoding::Plain;
};

// The parser fills whichever of the three sub-headers it finds and does not compare them with
// type, so test the optional before using it. The sizes cover the page body, not this header.
struct PageHeader {
    PageType type = PageType::Data;
    std::int32_t uncompressed_page_size = 0;
    std::int32_t compressed_page_size = 0;
    std::optional<DataPageHeader> data;
    std::optional<DataPageHeaderV2> data_v2;
    std::optional<DictionaryPageHeader> dictionary;
    Statistics statistics;  // written by our writer into the data page header
};

FileMetaData parse_file_metadata(ByteCursor& in);
PageHeader parse_page_header(ByteCursor& in);

std::vector<std::uint8_t> serialize_file_metadata(const FileMetaData& meta);
std::vector<std::uint8_t> serialize_page_header(const PageHeader& header);

}  // namespace kaldex::detail
