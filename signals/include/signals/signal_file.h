#pragma once
// Opening signal files into the buffer: the reader is chosen by extension, the file's vectors are
// registered under its resolved path, and its header summary is captured.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "kaldex/csv.h"
#include "kaldex/records.h"

namespace tavrel {

/// The record of one opened file; consumers decide by its kind, never by the format text.
using SignalRecord = std::variant<kaldex::ParquetDataFile, kaldex::Hdf5Contents, kaldex::MatFile, kaldex::CsvDataFile,
                                  kaldex::RawSignalFile>;

/// One opened file.
struct LoadedSignal {
    std::filesystem::path path;  // as the caller passed it
    std::string format;          // "hdf5", "parquet", "mat", "csv" or "sig"
    SignalRecord data;
    std::string summary;
};

/// Choices of the CSV reader; the application always uses the automatic defaults.
using CsvReadOptions = kaldex::CsvReading;

/// How one file is read.
struct SignalReadOptions {
    // Every member has its default written out, so that callers may name only what they set.
    std::optional<double> fs = std::nullopt;  // raw .sig files only, and required for them
    std::string dtype = "int16";              // raw .sig files only
    /// With false the read touches no shared state and may run on any thread; register_signal
    /// registers the result later.
    bool register_vectors = true;
    CsvReadOptions csv = {};
    /// A read that can be ended early ends when stop is requested; what it returns or throws
    /// then is to be discarded.
    std::stop_token stop = {};
};

/// The open dialog's filter: every supported kind together, then each kind, then all files.
std::string open_file_filter();

/// The lower-cased extension of a file name ("" for README, .bashrc and "name.").
std::string signal_extension(const std::filesystem::path& path);

/// The absolute path of a file with every link resolved; for a path that cannot be resolved as a
/// whole, its longest existing part is resolved and the rest joined as written.
std::filesystem::path resolved_signal_path(const std::filesystem::path& path);

/// The store key of a file: its resolved path in native form.
std::string signal_store_key(const std::filesystem::path& path);

/// Opens one file, by the row of its extension in the kinds table (signal_kinds.h). HDF5 and
/// MAT files are read in a reader process (see isolated_read.h).
LoadedSignal read_signal_file(const std::filesystem::path& path, const SignalReadOptions& options = {});

/// Registers the vectors of a file read with register_vectors false, exactly as the read would
/// have: under signal_store_key(loaded.path), replacing that file's earlier entry. Touches the
/// vector store, so it belongs on the thread that owns the store.
void register_signal(const LoadedSignal& loaded);

/// Registers the vectors of a record under key, replacing that key's earlier entry.
void register_record(const SignalRecord& record, const std::string& key);

/// The record of an HDF5 (.h5, .hdf5) or MAT file read in this process, registering nothing:
/// what the reader process runs.
SignalRecord read_hdf5_family_here(const std::filesystem::path& path);

/// The header text of a record, ending in exactly one line break.
std::string summarize_loaded(const SignalRecord& record);

/// Removes one store entry, or every entry without a key.
void clear_signal_cache(const std::optional<std::string>& key = std::nullopt);

}  // namespace tavrel
