#pragma once
// Delimited text tables: reading them into records of named column vectors, listing their
// columns and header, and looking their vectors up in the store.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kaldex/parquet.h"
#include "kaldex/records.h"
#include "kaldex/value.h"

namespace kaldex {

/// The header option: automatic detection (std::nullopt), forced on (true) or forced off (false).
using HeaderOption = std::optional<bool>;

/// The delimiter text of the whitespace mode: any run of blanks separates fields.
inline constexpr const char* WHITESPACE_DELIMITER = "\\s+";

/// How a CSV file is read. Every member has its default written out, so that callers may name
/// only what they set.
struct CsvReading {
    HeaderOption has_header = std::nullopt;
    std::string delimiter = "auto";
    ColumnList columns = std::nullopt;
    std::string encoding = "utf-8";
};

/// Reads a CSV file; registers its columns under store_key (else the file's stem) when
/// register_vectors is set.
CsvDataFile read_csv_file(const std::filesystem::path& path, const CsvReading& reading = {},
                          const std::optional<std::string>& store_key = std::nullopt, bool register_vectors = true);

/// The final column names, as read_csv_file would give them (nothing is registered).
std::vector<std::string> list_csv_variables(const std::filesystem::path& path, HeaderOption has_header = std::nullopt,
                                            const std::string& delimiter = "auto",
                                            const std::string& encoding = "utf-8");

/// The trimmed fields of the first content row when it is a header (without renaming), else absent.
std::optional<std::vector<std::string>> list_csv_header(const std::filesystem::path& path,
                                                        HeaderOption has_header = std::nullopt,
                                                        const std::string& delimiter = "auto",
                                                        const std::string& encoding = "utf-8");

/// Where get_csv_variable looks: a CSV record, a store key, or (monostate) the only store entry.
using CsvVectorSource = std::variant<std::monostate, const CsvDataFile*, std::string>;

/// The vector called name from source; fails with the store's messages.
Value get_csv_variable(const std::string& name, const CsvVectorSource& source = {});

/// One file, or every file of a folder whose name matches pattern (with recursive, in every
/// subfolder too), in ascending path order; each registers under its own stem.
std::vector<CsvDataFile> load_csv_files(const std::filesystem::path& source, const std::string& pattern = "*.csv",
                                        bool recursive = false, const CsvReading& reading = {},
                                        bool register_vectors = true);

}  // namespace kaldex
