#pragma once
// HDF5 files: the table layout and quantity trees of any layout.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/parquet.h"
#include "kaldex/records.h"

namespace kaldex {

/// Reads a file in the table layout ("/variables") into a table record.
ParquetDataFile read_hdf5_file(const std::filesystem::path& path, const ColumnList& columns = std::nullopt,
                               const std::optional<std::string>& store_key = std::nullopt,
                               bool register_vectors = true);

/// Reads every dataset of any HDF5 file (or the named ones) by full path.
Hdf5Contents read_hdf5_quantities(const std::filesystem::path& path, const ColumnList& names = std::nullopt,
                                  bool register_vectors = true,
                                  const std::optional<std::string>& store_key = std::nullopt,
                                  bool load_data = true);

}  // namespace kaldex
