#pragma once
// Reading a CSV file's table: inspection, then the parse, the naming and the column choice.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "csv/inspection.h"
#include "kaldex/csv.h"

namespace kaldex::csv {

struct CsvTable {
    Inspection inspection;           // its header holds the final names when there is a header
    std::vector<std::string> names;  // the final column names, cut to the requested columns
    std::vector<Array> columns;      // one vector per name
    std::size_t n_rows = 0;
};

struct CsvReadRequest {
    HeaderOption has_header;
    std::string delimiter = "auto";
    ColumnList columns;
    std::string encoding = "utf-8";
    bool names_only = false;  // parse every row (so errors are the same) but build no vectors
};

/// Fails with the path messages, "Expected a CSV file, got a directory: {path}", the
/// inspection's and the parser's messages, and the message for requested columns not in the file.
CsvTable read_csv_table(const std::filesystem::path& path, const CsvReadRequest& request);

/// Fails with the path messages and "Expected a CSV file, got a directory: {path}" (the same
/// for a named pipe, a device, ...).
void check_csv_path(const std::filesystem::path& path);

}  // namespace kaldex::csv
