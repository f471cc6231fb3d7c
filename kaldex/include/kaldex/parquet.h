#pragma once
// Parquet files: reading tables of named vectors (and, for the conversions, writing them).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/records.h"

namespace kaldex {

using ColumnList = std::optional<std::vector<std::string>>;

/// Reads a Parquet table; every column becomes a vector by the column-to-vector rule.
ParquetDataFile read_parquet_file(const std::filesystem::path& path, const ColumnList& columns = std::nullopt,
                                  const std::optional<std::string>& store_key = std::nullopt,
                                  bool register_vectors = true);

/// The column names of a Parquet file, declared index columns included.
std::vector<std::string> list_parquet_variables(const std::filesystem::path& path);

/// One file, or every file of a folder matching pattern, in ascending path order.
std::vector<ParquetDataFile> load_parquet_files(const std::filesystem::path& source,
                                                const std::string& pattern = "*.parquet", bool recursive = false,
                                                const ColumnList& columns = std::nullopt,
                                                bool register_vectors = true);

}  // namespace kaldex
