#pragma once
// The delimited-table parse: the first row (header or first data row), then the body, tokenized
// in chunks on several cores and typed per column.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "csv/chunk_parser.h"
#include "csv/tokenizer.h"
#include "kaldex/array.h"

namespace kaldex::csv {

struct TableHead {
    std::vector<std::string> header;  // the header row's values, when the table has one
    std::size_t n_columns = 0;
    std::size_t body_begin = 0;  // where the data rows start
};

/// Reads the first row of text; path only names the file in messages.
TableHead read_table_head(std::string_view text, const Dialect& dialect, bool has_header, const std::string& path);

struct TableBody {
    std::size_t n_rows = 0;
    std::vector<Array> columns;  // one per column; the skipped ones stay empty
    bool ascii = false;          // every byte of the rows was found to be ASCII
};

/// Parses the data rows from head.body_begin on; fails on a row with more fields than columns
/// (naming its line and both counts) and on a quoted field that never ends.
/// The text's memory is handed to release as the rows are parsed (a later scan of the same rows
/// finds the text unchanged).
TableBody parse_table_body(std::string_view text, const Dialect& dialect, const TableHead& head,
                           const ColumnMask& wanted, const std::string& path, const TextRelease& release = nullptr);

/// parse_table_body over chunks with the given boundaries, as plan_chunks gives them (from
/// head.body_begin to the text's end); the result does not depend on where they fall.
TableBody parse_table_body_in_chunks(std::string_view text, const Dialect& dialect, const TableHead& head,
                                     const ColumnMask& wanted, const std::string& path, std::vector<std::size_t> bounds,
                                     const TextRelease& release = nullptr);

}  // namespace kaldex::csv
