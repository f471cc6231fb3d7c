#pragma once
// Delimited text tables.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/parquet.h"
#include "kaldex/records.h"

namespace kaldex {

/// The header option: automatic detection (std::nullopt), forced on (true) or forced off (false).
using HeaderOption = std::optional<bool>;

CsvDataFile read_csv_file(const std::filesystem::path& path, HeaderOption has_header = std::nullopt,
                          const std::string& delimiter = "auto", const ColumnList& columns = std::nullopt,
                          const std::string& encoding = "utf-8",
                          const std::optional<std::string>& store_key = std::nullopt,
                          bool register_vectors = true);

}  // namespace kaldex
