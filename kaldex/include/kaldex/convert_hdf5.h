#pragma once
// Conversions to HDF5: Parquet, CSV, MAT and raw files written in the HDF5 table layout, one
// file or a folder at a time, and the MAT and HDF5 files of a folder merged into one HDF5 file
// as one stacked table or as one tree with a group per source file.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/convert.h"

namespace kaldex {

/// How a conversion writes its HDF5 output.
struct Hdf5Writing {
    Hdf5Compression compression;
    bool overwrite = true;  // false fails with "Output already exists: {output}"
};

/// How a merge lays out its output and what it takes from each source.
struct Hdf5Merging {
    std::string layout = "table";  // "table" or "nested", blanks and case ignored
    bool add_source_columns = true;
    ColumnList columns = std::nullopt;  // HDF5 table sources only
};

// ---- single tables -------------------------------------------------------------------------

/// A CSV table in the table layout with "has_header", "delimiter", "header", "comments" and, when
/// every column is numeric and of one length, the "data" matrix. output: a .h5/.hdf5 file or a
/// folder that gets "{stem}.h5"; absent: beside the source.
std::filesystem::path write_csv_to_hdf5(const CsvDataFile& item,
                                        const std::optional<std::filesystem::path>& output = std::nullopt,
                                        const Hdf5Writing& writing = {});
std::filesystem::path convert_csv_file_to_hdf5(const std::filesystem::path& csv_file,
                                               const std::filesystem::path& destination, const CsvReading& reading = {},
                                               const Hdf5Writing& writing = {}, bool verbose = true,
                                               bool register_vectors = true, std::ostream& out = std::cout);
std::vector<std::filesystem::path> convert_csv_directory_to_hdf5(const std::filesystem::path& csv_directory,
                                                                 const std::filesystem::path& hdf5_directory,
                                                                 const std::string& pattern = "*.csv",
                                                                 bool recursive = false, const CsvReading& reading = {},
                                                                 const Hdf5Writing& writing = {},
                                                                 const FolderRun& run = {});

/// A raw signal: the samples under the safe name of signal_name (else the stem), with fs, dt, T,
/// n_samples and dtype as root attributes and as root datasets.
std::filesystem::path write_raw_signal_to_hdf5(const RawSignalFile& item,
                                               const std::optional<std::filesystem::path>& output = std::nullopt,
                                               const std::optional<std::string>& signal_name = std::nullopt,
                                               const Hdf5Writing& writing = {});
std::filesystem::path convert_raw_signal_file_to_hdf5(const std::filesystem::path& signal_file,
                                                      const std::filesystem::path& destination, double fs,
                                                      const RawSampleType& dtype = std::string("int16"),
                                                      const std::optional<std::string>& signal_name = std::nullopt,
                                                      const Hdf5Writing& writing = {}, bool verbose = true,
                                                      bool register_vectors = true, std::ostream& out = std::cout);
std::vector<std::filesystem::path> convert_raw_signal_directory_to_hdf5(
    const std::filesystem::path& signal_directory, const std::filesystem::path& hdf5_directory, double fs,
    const RawSampleType& dtype = std::string("int16"), const std::string& extension = "sig", bool recursive = false,
    const Hdf5Writing& writing = {}, const FolderRun& run = {});

/// A Parquet file beside itself (or at output) as HDF5.
std::filesystem::path parquet_to_hdf5(const std::filesystem::path& path,
                                      const std::optional<std::filesystem::path>& output = std::nullopt,
                                      const ColumnList& columns = std::nullopt, bool register_vectors = true,
                                      const Hdf5Writing& writing = {});
/// One Parquet file, or every matching file of a folder, each beside itself or as "{stem}.h5" in
/// output_dir; prints nothing.
std::vector<std::filesystem::path> parquet_files_to_hdf5(
    const std::filesystem::path& source, const std::string& pattern = "*.parquet", bool recursive = false,
    const ColumnList& columns = std::nullopt, const std::optional<std::filesystem::path>& output_dir = std::nullopt,
    bool register_vectors = false, const Hdf5Writing& writing = {});
/// "{stem}.h5" in hdf5_directory.
std::filesystem::path convert_parquet_file_to_hdf5(const std::filesystem::path& parquet_file,
                                                   const std::filesystem::path& hdf5_directory,
                                                   const ColumnList& columns = std::nullopt,
                                                   const Hdf5Writing& writing = {}, bool verbose = true,
                                                   bool register_vectors = true, std::ostream& out = std::cout);
/// The first failure goes to the caller (there is no skipping here).
std::vector<std::filesystem::path> convert_parquet_directory_to_hdf5(
    const std::filesystem::path& parquet_directory, const std::filesystem::path& hdf5_directory,
    const std::string& pattern = "*.parquet", bool recursive = false, const ColumnList& columns = std::nullopt,
    const Hdf5Writing& writing = {}, const FolderRun& run = {});

/// A MAT file's variables in "/variables": structs as groups, texts as string datasets, numbers
/// as zero-dimensional datasets, arrays with their type and shape.
std::filesystem::path write_mat_to_hdf5(const MatFile& item,
                                        const std::optional<std::filesystem::path>& output = std::nullopt,
                                        const Hdf5Writing& writing = {});
std::filesystem::path convert_mat_file_to_hdf5(const std::filesystem::path& mat_file,
                                               const std::filesystem::path& destination,
                                               const Hdf5Writing& writing = {}, bool verbose = true,
                                               bool register_vectors = true, std::ostream& out = std::cout);

// ---- merges ----------------------------------------------------------------------------------

/// The HDF5 files at paths in one file: their stacked tables ("table") or a group per file
/// under "files" ("nested").
std::filesystem::path write_hdf5_files_to_hdf5(
    const std::vector<std::filesystem::path>& paths, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& source_directory = std::nullopt, const Hdf5Merging& merging = {},
    const Hdf5Writing& writing = {});
/// Every matching HDF5 file of a folder merged (default "all_files_{folder name}_hdf5.h5"); an
/// output inside the folder is never read as a source.
std::filesystem::path merge_hdf5_directory_to_hdf5(const std::filesystem::path& source_directory,
                                                   const std::filesystem::path& destination,
                                                   const std::string& pattern = "*.h5", bool recursive = false,
                                                   const Hdf5Merging& merging = {}, const Hdf5Writing& writing = {},
                                                   bool verbose = true, std::ostream& out = std::cout);

/// MAT records in one file: their tables stacked ("table"; a single waveform per file becomes
/// "signal" with "signal_variable") or a group per file ("nested").
std::filesystem::path write_mat_files_to_hdf5(
    const std::vector<MatFile>& files, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& source_directory = std::nullopt, const Hdf5Merging& merging = {},
    const Hdf5Writing& writing = {});
/// Every matching MAT file of a folder merged (default "all_files_{folder name}_mat.h5").
std::filesystem::path merge_mat_directory_to_hdf5(const std::filesystem::path& source_directory,
                                                  const std::filesystem::path& destination,
                                                  const std::string& pattern = "*.mat", bool recursive = false,
                                                  const Hdf5Merging& merging = {}, const Hdf5Writing& writing = {},
                                                  bool verbose = true, std::ostream& out = std::cout);

}  // namespace kaldex
