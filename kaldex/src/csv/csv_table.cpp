#include "csv/csv_table.h"

#include <algorithm>

#include "common/regular_file.h"
#include "common/utf8.h"
#include "csv/column_names.h"
#include "csv/file_text.h"
#include "csv/table_parser.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"

namespace kaldex::csv {

using detail::is_valid_utf8;

namespace {

struct ColumnChoice {
    std::vector<std::size_t> positions;  // of the requested columns, in the requested order
    std::vector<std::string> missing;    // requested names that are no column
};

ColumnChoice choose_columns(const std::vector<std::string>& names, const ColumnList& requested) {
    ColumnChoice choice;
    if (!requested) {
        for (std::size_t j = 0; j < names.size(); ++j) choice.positions.push_back(j);
        return choice;
    }
    for (const std::string& r : *requested) {
        const auto it = std::find(names.begin(), names.end(), r);
        if (it == names.end())
            choice.missing.push_back(r);
        else
            choice.positions.push_back(static_cast<std::size_t>(it - names.begin()));
    }
    return choice;
}

}  // namespace

void check_csv_path(const std::filesystem::path& path) {
    check_path(path);
    detail::require_regular_file(path, "a CSV file");
}

namespace {

/// The table of a file's text; valid_utf8 tells whether the scan of its rows found it valid UTF-8
/// (false: not known).
CsvTable read_text(const FileText& file, const CsvReadRequest& request, const std::string& shown, bool& valid_utf8) {
    CsvTable table;
    table.inspection = inspect_text(file.text(), request.delimiter, request.has_header, shown);
    const Inspection& inspection = table.inspection;
    const Dialect dialect = make_dialect(inspection.delimiter);
    const TableHead head = read_table_head(file.text(), dialect, inspection.has_header, shown);
    const std::vector<std::string> all =
        inspection.has_header ? header_names(head.header) : generated_names(head.n_columns);
    const ColumnChoice choice = choose_columns(all, request.columns);
    const std::vector<std::size_t>& positions = choice.positions;

    ColumnMask wanted(all.size(), 0);
    if (!request.names_only) {
        for (std::size_t j : positions) wanted[j] = 1;
    }
    // Every row is parsed before the column choice is judged, so a broken row is reported first.
    TableBody body = parse_table_body(file.text(), dialect, head, wanted, shown,
                                      [&file](std::size_t begin, std::size_t end) { file.release(begin, end); });
    valid_utf8 = body.ascii && is_valid_utf8(file.text().substr(0, head.body_begin));
    if (!choice.missing.empty())
        fail(ErrorKind::Key,
             "Requested columns not in file: " + list_form(choice.missing) + ". Available: " + list_form(all));
    if (inspection.has_header) table.inspection.header = all;
    table.n_rows = body.n_rows;
    for (std::size_t j : positions) {
        table.names.push_back(all[j]);
        if (!request.names_only) table.columns.push_back(body.columns[j]);
    }
    return table;
}

}  // namespace

CsvTable read_csv_table(const std::filesystem::path& path, const CsvReadRequest& request) {
    check_csv_path(path);
    const std::string shown = path_text(path);
    // The UTF-8 check rides on the scan that plans the chunks: text it cannot vouch for is checked
    // whole afterwards, and when it is no UTF-8, repaired and read again, as if checked first.
    FileText file(path, request.encoding, false);
    bool valid_utf8 = false;
    try {
        CsvTable table = read_text(file, request, shown, valid_utf8);
        if (valid_utf8 || !file.repair()) return table;
    } catch (...) {
        if (!file.repair()) throw;
    }
    return read_text(file, request, shown, valid_utf8);
}

}  // namespace kaldex::csv
