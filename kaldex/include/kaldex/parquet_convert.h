#pragma once
// Conversions to Parquet: the Parquet files of a folder merged into one table, and CSV tables,
// MAT files, HDF5 tables and raw signals written as Parquet tables, a file or a folder at a time.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/convert.h"
#include "kaldex/parquet.h"

namespace kaldex {

/// How a conversion writes its Parquet output.
struct ParquetWriting {
    bool overwrite = true;                              // false fails with "Output already exists: {output}"
    std::optional<std::string> compression = "snappy";  // a codec name; absent writes uncompressed pages
};

/// Whether the extension, in lower case, is ".parquet" or ".pq".
bool is_parquet_path(const std::filesystem::path& path);

/// A single-file conversion's output: destination when it is a Parquet path (its parent
/// created), else "{source stem}.parquet" in the folder destination (created).
std::filesystem::path _resolve_parquet_destination(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination);
/// The same rule under the name of each source kind.
inline std::filesystem::path _resolve_csv_parquet_destination(const std::filesystem::path& source,
                                                              const std::filesystem::path& destination) {
    return _resolve_parquet_destination(source, destination);
}
inline std::filesystem::path _resolve_mat_parquet_destination(const std::filesystem::path& source,
                                                              const std::filesystem::path& destination) {
    return _resolve_parquet_destination(source, destination);
}
inline std::filesystem::path _resolve_hdf5_parquet_destination(const std::filesystem::path& source,
                                                               const std::filesystem::path& destination) {
    return _resolve_parquet_destination(source, destination);
}
inline std::filesystem::path _resolve_raw_signal_parquet_destination(const std::filesystem::path& source,
                                                                     const std::filesystem::path& destination) {
    return _resolve_parquet_destination(source, destination);
}

// ---- the tables built from each source kind ------------------------------------------------

/// A number of any kind, or a one-element numeric or boolean array.
bool _mat_value_is_scalar(const Value& value);
/// The columns of one MAT array: one column for up to one dimension after squeezing, "{name}_j"
/// per matrix column for two; fails for generic elements and more dimensions.
VectorMap _mat_array_to_columns(const std::string& name, const Value& value);
/// The MAT variables as a flat table (structs, texts and unusable arrays left out).
VectorMap _mat_to_dataframe(const MatFile& item);
/// The variables of an HDF5 table, flattened; fails for unequal lengths.
VectorMap _datafile_to_dataframe(const ParquetDataFile& item);
VectorMap _csv_to_dataframe(const CsvDataFile& item);
/// The samples under signal_name (else the file's stem), then fs, dt and T in every row.
VectorMap _raw_signal_to_dataframe(const RawSignalFile& item,
                                   const std::optional<std::string>& signal_name = std::nullopt);

// ---- merges --------------------------------------------------------------------------------

/// The tables of paths stacked by rows into output (union of columns in order of first
/// appearance, missing entries where a file lacks a column). Tables whose columns agree are
/// streamed into the output a file at a time.
std::filesystem::path write_parquet_files_to_parquet(const std::vector<std::filesystem::path>& paths,
                                                     const std::filesystem::path& output,
                                                     const ColumnList& columns = std::nullopt,
                                                     bool add_source_columns = true,
                                                     const ParquetWriting& writing = {});
/// Every matching Parquet file of a folder merged (default "all_files_{folder name}_parquet.parquet").
std::filesystem::path merge_parquet_directory_to_parquet(
    const std::filesystem::path& source_directory, const std::filesystem::path& destination,
    const std::string& pattern = "*.parquet", bool recursive = false, const ColumnList& columns = std::nullopt,
    bool add_source_columns = true, const ParquetWriting& writing = {}, bool verbose = true,
    std::ostream& out = std::cout);

// ---- one table -----------------------------------------------------------------------------

std::filesystem::path write_csv_to_parquet(const CsvDataFile& item,
                                           const std::optional<std::filesystem::path>& output = std::nullopt,
                                           const ParquetWriting& writing = {});
std::filesystem::path write_mat_to_parquet(const MatFile& item,
                                           const std::optional<std::filesystem::path>& output = std::nullopt,
                                           const ParquetWriting& writing = {});
std::filesystem::path write_hdf5_to_parquet(const ParquetDataFile& item,
                                            const std::optional<std::filesystem::path>& output = std::nullopt,
                                            const ParquetWriting& writing = {});
std::filesystem::path write_raw_signal_to_parquet(const RawSignalFile& item,
                                                  const std::optional<std::filesystem::path>& output = std::nullopt,
                                                  const std::optional<std::string>& signal_name = std::nullopt,
                                                  const ParquetWriting& writing = {});

std::filesystem::path convert_csv_file_to_parquet(const std::filesystem::path& csv_file,
                                                  const std::filesystem::path& destination,
                                                  const CsvReading& reading = {}, const ParquetWriting& writing = {},
                                                  bool verbose = true, bool register_vectors = true,
                                                  std::ostream& out = std::cout);
std::filesystem::path convert_mat_file_to_parquet(const std::filesystem::path& mat_file,
                                                  const std::filesystem::path& destination,
                                                  const ParquetWriting& writing = {}, bool verbose = true,
                                                  bool register_vectors = true, std::ostream& out = std::cout);
std::filesystem::path convert_hdf5_file_to_parquet(const std::filesystem::path& hdf5_file,
                                                   const std::filesystem::path& destination,
                                                   const ColumnList& columns = std::nullopt,
                                                   const ParquetWriting& writing = {}, bool verbose = true,
                                                   bool register_vectors = true, std::ostream& out = std::cout);
std::filesystem::path convert_raw_signal_file_to_parquet(const std::filesystem::path& signal_file,
                                                         const std::filesystem::path& destination, double fs,
                                                         const RawSampleType& dtype = std::string("int16"),
                                                         const std::optional<std::string>& signal_name = std::nullopt,
                                                         const ParquetWriting& writing = {}, bool verbose = true,
                                                         bool register_vectors = true, std::ostream& out = std::cout);

// ---- folders -------------------------------------------------------------------------------

std::vector<std::filesystem::path> convert_csv_directory_to_parquet(
    const std::filesystem::path& csv_directory, const std::filesystem::path& parquet_directory,
    const std::string& pattern = "*.csv", bool recursive = false, const CsvReading& reading = {},
    const ParquetWriting& writing = {}, const FolderRun& run = {});
/// With keep_tree, each output keeps the input's place below the source folder.
std::vector<std::filesystem::path> convert_mat_directory_to_parquet(const std::filesystem::path& mat_directory,
                                                                    const std::filesystem::path& parquet_directory,
                                                                    const std::string& pattern = "*.mat",
                                                                    bool recursive = false, bool keep_tree = false,
                                                                    const ParquetWriting& writing = {},
                                                                    const FolderRun& run = {});
std::vector<std::filesystem::path> convert_hdf5_directory_to_parquet(
    const std::filesystem::path& hdf5_directory, const std::filesystem::path& parquet_directory,
    const std::string& pattern = "*.h5", bool recursive = false, const ColumnList& columns = std::nullopt,
    const ParquetWriting& writing = {}, const FolderRun& run = {});
std::vector<std::filesystem::path> convert_raw_signal_directory_to_parquet(
    const std::filesystem::path& signal_directory, const std::filesystem::path& parquet_directory, double fs,
    const RawSampleType& dtype = std::string("int16"), const std::string& extension = "sig", bool recursive = false,
    const ParquetWriting& writing = {}, const FolderRun& run = {});

}  // namespace kaldex
