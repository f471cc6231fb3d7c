#include "csv/csv_table.h"

#include <algorithm>

#include "common/regular_file.h"
#include "csv/column_names.h"
#include "csv/file_text.h"
#include "csv/table_parser.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"

namespace kaldex::csv {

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

CsvTable read_csv_table(const std::filesystem::path& path, const CsvReadRequest& request) {
    check_csv_path(path);
    const std::string shown = path_text(path);
    const FileText file(path, request.encoding);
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

}  // namespace kaldex::csv
