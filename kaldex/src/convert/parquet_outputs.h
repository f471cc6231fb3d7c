#pragma once
// What the single-file and folder conversions to Parquet share.

#include <filesystem>

#include "kaldex/parquet_convert.h"

namespace kaldex::convert {

/// Writes table to target (".parquet" unless it is a Parquet path) after the overwrite check,
/// creating its folder; returns the path written.
std::filesystem::path write_parquet_output(const VectorMap& table, std::filesystem::path target,
                                           const ParquetWriting& writing);
CsvDataFile read_csv_for_conversion(const std::filesystem::path& path, const CsvReading& reading,
                                    bool register_vectors);

}  // namespace kaldex::convert
