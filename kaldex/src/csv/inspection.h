#pragma once
// Inspection: what a delimited text leaves unsaid, worked out from its leading lines — the
// comments before the data, the delimiter and whether the first row is a header.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kaldex/csv.h"

namespace kaldex::csv {

/// At most this many columns: a wider table (say, one line of a hundred million commas) would
/// cost memory out of all proportion to its bytes.
inline constexpr std::size_t MAX_COLUMNS = 100000;

/// The delimiter guess looks at this many content lines.
inline constexpr std::size_t GUESS_LINES = 50;

/// The header test reads no more of the first content line than this. A header's first text
/// field decides it and a row of numbers this long is data either way, so only a first line
/// longer than this whose head holds numbers alone (or one field that fills it) could be judged
/// otherwise; the fields cut by the limit are left out.
inline constexpr std::size_t HEADER_TEST_BYTES = std::size_t{1} << 20;

struct Inspection {
    std::vector<std::string> comments;
    std::string delimiter;  // ",", ";", "\t", "|", WHITESPACE_DELIMITER or the given text
    bool has_header = false;
    std::optional<std::vector<std::string>> header;  // the trimmed first-row fields
};

/// Calls field(f) for every field of a line: none for an empty line, runs of white space in the
/// whitespace mode, otherwise every occurrence of the delimiter, each field trimmed.
void for_each_field(std::string_view line, std::string_view delimiter,
                    const std::function<void(std::string_view)>& field);

/// At least one field, and at least one field that is not numeric, among the fields that end
/// within the first HEADER_TEST_BYTES; path names the file when there are more than MAX_COLUMNS.
bool is_header_row(std::string_view line, std::string_view delimiter, const std::string& path);

/// Fails with "Too many columns in {path}: more than {MAX_COLUMNS}".
[[noreturn]] void fail_too_many_columns(const std::string& path);

/// Fails unless delimiter is "auto" or a non-empty text without quotes and line breaks.
void check_delimiter(const std::string& delimiter);

/// Inspects UTF-8 text; path only names the file in messages.
Inspection inspect_text(std::string_view text, const std::string& delimiter, HeaderOption has_header,
                        const std::string& path);

}  // namespace kaldex::csv
