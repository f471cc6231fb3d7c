#pragma once
// HDF5 files: the table layout and quantity trees of any layout.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/array.h"
#include "kaldex/parquet.h"
#include "kaldex/records.h"

namespace kaldex {

// ---- The table layout ("/variables", "variable_names" and the root attributes) ----

/// Reads a file in the table layout ("/variables") into a table record.
ParquetDataFile read_hdf5_file(const std::filesystem::path& path, const ColumnList& columns = std::nullopt,
                               const std::optional<std::string>& store_key = std::nullopt,
                               bool register_vectors = true);

/// The variable names of a table-layout file: the entries of "variable_names", else the names
/// of the "/variables" members.
std::vector<std::string> list_hdf5_variables(const std::filesystem::path& path);

/// One file, or every file of a folder matching pattern ("*.h5" also takes "*.hdf5"), in
/// ascending path order, each read with read_hdf5_file under its stem.
std::vector<ParquetDataFile> load_hdf5_files(const std::filesystem::path& source, const std::string& pattern = "*.h5",
                                             bool recursive = false, const ColumnList& columns = std::nullopt,
                                             bool register_vectors = true);

/// A variable name made usable as a dataset name: backslash, "/", ":", line feed, tab and
/// carriage return become "_"; blanks and "." are trimmed from both ends; nothing left gives
/// "unnamed".
std::string _safe_h5_name(const std::string& name);

/// The path with its last extension replaced by ".h5" (appended when there is none).
std::filesystem::path default_hdf5_path(const std::filesystem::path& path);

// ---- Trees of any layout ----

/// Reads every dataset of any HDF5 file (or the named ones) by full path.
Hdf5Contents read_hdf5_quantities(const std::filesystem::path& path, const ColumnList& names = std::nullopt,
                                  bool register_vectors = true,
                                  const std::optional<std::string>& store_key = std::nullopt, bool load_data = true);

/// One dataset of a file's inventory.
struct Hdf5QuantityInfo {
    std::string path;   // full path, no leading "/"
    Shape shape;        // dimensions ({} for a scalar or a dataset without data)
    std::string dtype;  // element-type name of the stored data
    ValueMap attrs;     // decoded attributes
};

/// Every dataset path of the file, in walk order.
std::vector<std::string> list_hdf5_quantities(const std::filesystem::path& path);
/// The same list with shape, element type and attributes (list_hdf5_quantities with info).
std::vector<Hdf5QuantityInfo> list_hdf5_quantities_info(const std::filesystem::path& path);

/// The quantity called name in a record (full path, path without leading "/", or unique leaf
/// name); fails with "Quantity '{name}' not found. Available paths: {paths}".
Value get_hdf5_quantity(const std::string& name, const Hdf5Contents& source);
/// The same from a file, read with that one name and without registering.
Value get_hdf5_quantity(const std::string& name, const std::filesystem::path& source);

}  // namespace kaldex
