#pragma once
// Conversions between file kinds: tables and trees written as HDF5 and MAT (and, later,
// Parquet) files, one file, a folder of files, or a folder merged into one file.

#include <cstddef>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/csv.h"
#include "kaldex/raw.h"
#include "kaldex/records.h"

namespace kaldex {

/// The filter of the "/variables" datasets of an HDF5 output.
struct Hdf5Compression {
    /// "gzip" (deflate) or "szip"; absent writes the datasets uncompressed.
    std::optional<std::string> compression = "gzip";
    /// The gzip level 0-9 or the szip pixels per block (an even number up to 32); absent
    /// leaves the filter's own default (gzip 4, szip 8).
    std::optional<int> compression_opts = 4;

    static Hdf5Compression none() { return {std::nullopt, std::nullopt}; }
};

/// Writes a table in the HDF5 table layout and returns the path written: output, or the
/// table's path with the extension ".h5" when absent; an output extension other than ".h5" or
/// ".hdf5" becomes ".h5". Fails with "No variables to write from {path}" for a table without
/// variables and "Output already exists: {output}" when overwrite is false.
std::filesystem::path write_parquet_to_hdf5(const ParquetDataFile& item,
                                            const std::optional<std::filesystem::path>& output = std::nullopt,
                                            const Hdf5Compression& compression = {}, bool overwrite = true);

// ---- MAT output --------------------------------------------------------------------------

/// How a conversion writes its output file.
struct MatWriting {
    bool overwrite = true;       // false fails with "Output already exists: {output}"
    bool do_compression = true;  // zlib-compressed variables
};

/// How a folder conversion runs and reports.
struct FolderRun {
    /// Count a file that fails to read or write as skipped (a SKIP line) and go on; otherwise the
    /// first failure, in input order, goes to the caller.
    bool skip_invalid = false;
    bool verbose = true;
    /// Files converted at once (1: one after another); lines and results stay in input order.
    std::size_t jobs = 1;
    std::ostream* out = &std::cout;  // where verbose lines go
    std::size_t* skipped = nullptr;  // when set, receives how many files were skipped
};

/// Letters and digits of any script and "_" kept, anything else "_"; empty gives "unnamed", a
/// leading digit gets "v_" (ch 1 -> ch_1, 1st -> v_1st).
std::string _safe_mat_name(const std::string& name);

/// A value as the MAT writer stores it: structs with safe field names, lists as cell arrays,
/// byte strings as UTF-8 texts, numbers as 1 × 1 arrays, absent as the empty text.
Value _to_mat_compatible(const Value& value);

/// A merge's output: destination itself when it ends in ".mat" (any case), else default_name in
/// the folder destination. Creates the folder that will hold it.
std::filesystem::path _resolve_mat_output_path(const std::filesystem::path& destination,
                                               const std::string& default_name);
/// A single-file conversion's output: destination when it ends in ".mat", else
/// "{source stem}.mat" in the folder destination. Creates the folder that will hold it.
std::filesystem::path _resolve_csv_mat_destination(const std::filesystem::path& csv_file,
                                                   const std::filesystem::path& destination);
std::filesystem::path _resolve_raw_signal_mat_destination(const std::filesystem::path& signal_file,
                                                          const std::filesystem::path& destination);

/// ".sig" from "sig", " .SIG " or "Sig"; fails with "Raw-signal extension must be non-empty
/// (e.g. 'sig')." for a blank text.
std::string _normalize_raw_extension(const std::string& extension);
/// source itself when it is a file, else its files with the (normalised) extension in any case,
/// in subfolders too when recursive, each once, sorted by path.
std::vector<std::filesystem::path> _iter_raw_signal_paths(const std::filesystem::path& source,
                                                          const std::string& extension, bool recursive = false);

/// The regular files of folder matching pattern, sorted by path; fails with "Not a folder: {folder}".
std::vector<std::filesystem::path> find_mat_files(const std::filesystem::path& folder,
                                                  const std::string& pattern = "*.mat", bool recursive = false);
/// One MAT file, or every matching file of a folder, read in path order.
std::vector<MatFile> load_mat_files(const std::filesystem::path& source, const std::string& pattern = "*.mat",
                                    bool recursive = false, bool register_vectors = false);

/// One struct per file (named after its stem: a, a_2, a_3 ...), then "n_files", "file_names",
/// "source_paths" and, when given, "source_directory". The default output name is "combined.mat".
std::filesystem::path write_combined_mat_file(
    const std::vector<MatFile>& files, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& source_directory = std::nullopt, const MatWriting& writing = {});
/// Every matching MAT file of a folder merged into one (default "all_files_{folder name}_mat.mat").
std::filesystem::path merge_mat_directory_to_mat(const std::filesystem::path& source_directory,
                                                 const std::filesystem::path& destination,
                                                 const std::string& pattern = "*.mat", bool recursive = false,
                                                 const MatWriting& writing = {}, bool verbose = true,
                                                 std::ostream& out = std::cout);

/// A CSV table as MAT: one variable per column, "data" when the columns fit side by side, then
/// the table's facts. Without an output, the source path with ".mat".
std::filesystem::path write_csv_to_mat(const CsvDataFile& item,
                                       const std::optional<std::filesystem::path>& output = std::nullopt,
                                       const MatWriting& writing = {});
std::filesystem::path convert_csv_file_to_mat(const std::filesystem::path& csv_file,
                                              const std::filesystem::path& destination, const CsvReading& reading = {},
                                              const MatWriting& writing = {}, bool verbose = true,
                                              bool register_vectors = true, std::ostream& out = std::cout);
/// Every matching CSV file of a folder to "{stem}.mat" in mat_directory; the outputs in input order.
std::vector<std::filesystem::path> convert_csv_directory_to_mat(const std::filesystem::path& csv_directory,
                                                                const std::filesystem::path& mat_directory,
                                                                const std::string& pattern = "*.csv",
                                                                bool recursive = false, const CsvReading& reading = {},
                                                                const MatWriting& writing = {},
                                                                const FolderRun& run = {});

/// A raw signal as MAT: the samples under signal_name (else the file's stem), then fs, dt, T,
/// n_samples, dtype, source_name and source_path.
std::filesystem::path write_raw_signal_to_mat(const RawSignalFile& item,
                                              const std::optional<std::filesystem::path>& output = std::nullopt,
                                              const std::optional<std::string>& signal_name = std::nullopt,
                                              const MatWriting& writing = {});
std::filesystem::path convert_raw_signal_file_to_mat(const std::filesystem::path& signal_file,
                                                     const std::filesystem::path& destination, double fs,
                                                     const RawSampleType& dtype = std::string("int16"),
                                                     const std::optional<std::string>& signal_name = std::nullopt,
                                                     const MatWriting& writing = {}, bool verbose = true,
                                                     bool register_vectors = true, std::ostream& out = std::cout);
std::vector<std::filesystem::path> convert_raw_signal_directory_to_mat(
    const std::filesystem::path& signal_directory, const std::filesystem::path& mat_directory, double fs,
    const RawSampleType& dtype = std::string("int16"), const std::string& extension = "sig", bool recursive = false,
    const MatWriting& writing = {}, const FolderRun& run = {});

}  // namespace kaldex
