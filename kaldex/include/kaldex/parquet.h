#pragma once
// Parquet files: reading tables of named vectors (and, for the conversions, writing them).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kaldex/records.h"

namespace kaldex {

using ColumnList = std::optional<std::vector<std::string>>;

/// Reads a Parquet table; declared pandas index columns are kept or dropped as listed by
/// list_parquet_variables, and every column becomes a vector by the column-to-vector rule.
ParquetDataFile read_parquet_file(const std::filesystem::path& path, const ColumnList& columns = std::nullopt,
                                  const std::optional<std::string>& store_key = std::nullopt,
                                  bool register_vectors = true);

/// The column names of a Parquet file, declared index columns included.
std::vector<std::string> list_parquet_variables(const std::filesystem::path& path);

/// One file, or every file of a folder matching pattern, in ascending path order.
std::vector<ParquetDataFile> load_parquet_files(const std::filesystem::path& source,
                                                const std::string& pattern = "*.parquet", bool recursive = false,
                                                const ColumnList& columns = std::nullopt, bool register_vectors = true);

/// Key-value metadata of a Parquet file, in order.
using ParquetKeyValues = std::vector<std::pair<std::string, std::string>>;

/// One leaf column of a Parquet file, as the file's metadata describes it.
struct ParquetColumnInfo {
    std::string path;                    // dotted path of the leaf, e.g. "rec.tags.list.element"
    std::string physical_type;           // "INT64", "BYTE_ARRAY", ...
    std::string logical_type;            // "STRING", "TIMESTAMP(MICROS, UTC)", ..., or empty
    std::string repetition;              // "REQUIRED", "OPTIONAL" or "REPEATED"
    std::vector<std::string> codecs;     // over all row groups, in order of first use
    std::vector<std::string> encodings;  // over all row groups, in order of first use
};

/// The layout of a Parquet file: what `kaldex ls` lists.
struct ParquetFileInfo {
    std::int64_t rows = 0;
    std::size_t row_groups = 0;
    std::string created_by;
    std::vector<ParquetColumnInfo> columns;
    ParquetKeyValues key_value_metadata;
};

/// Reads only the footer; fails like read_parquet_file on missing, folder or damaged paths.
ParquetFileInfo describe_parquet_file(const std::filesystem::path& path);

/// Rows per row group unless the caller asks for fewer.
inline constexpr std::size_t DEFAULT_PARQUET_ROW_GROUP_ROWS = 1'048'576;

/// Writes equal-length columns as a Parquet table, replacing any file at path. Element types:
/// booleans, integers of every width, float32, float64, date-times (TIMESTAMP(NANOS, UTC),
/// not-a-time written as missing) and generic columns whose entries are texts or absent
/// (STRING, absent written as missing). compression is a codec name ("snappy", "gzip", "zstd",
/// "lz4", "lz4_raw", "brotli", "none"); absent writes uncompressed pages. Columns with missing
/// entries are optional, the others required; every column chunk carries min, max and null count.
void write_parquet_table(const std::filesystem::path& path, const VectorMap& columns,
                         const std::optional<std::string>& compression = std::string("snappy"),
                         const ParquetKeyValues& key_value_metadata = {},
                         std::size_t row_group_rows = DEFAULT_PARQUET_ROW_GROUP_ROWS);

/// A Parquet table written a block of rows at a time, so that tables larger than memory can be
/// written: the column types come from the first block, each block becomes one or more row
/// groups, and the file appears at its path only on commit() (until then, and after a failure,
/// any old file stays as it was). write_parquet_table is one block and a commit.
class ParquetTableWriter {
  public:
    /// Opens the output for tables with the columns of layout (names, order and element types;
    /// its rows are not written). With later_missing, text and date-time columns are declared
    /// optional even when layout has no missing entry there, so that later blocks may have some.
    ParquetTableWriter(const std::filesystem::path& path, const VectorMap& layout,
                       const std::optional<std::string>& compression = std::string("snappy"),
                       const ParquetKeyValues& key_value_metadata = {},
                       std::size_t row_group_rows = DEFAULT_PARQUET_ROW_GROUP_ROWS, bool later_missing = false);
    ~ParquetTableWriter();
    ParquetTableWriter(const ParquetTableWriter&) = delete;
    ParquetTableWriter& operator=(const ParquetTableWriter&) = delete;

    /// Whether block has the columns of the layout, in order, stored the same way.
    bool fits(const VectorMap& block) const;
    /// Writes the rows of block, whose equal-length columns must fit.
    void add(const VectorMap& block);

    /// Row groups encoded and not yet written.
    struct Encoded;
    /// Encodes the rows of block without writing them, or gives nullptr when block does not fit;
    /// safe to call on several threads at once, so that blocks are encoded side by side and
    /// appended in order.
    std::shared_ptr<Encoded> encode(const VectorMap& block) const;
    /// Writes encoded row groups after those written so far (and releases their bytes).
    void append(Encoded& rows);
    /// Writes the footer and moves the file into place.
    void commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kaldex
