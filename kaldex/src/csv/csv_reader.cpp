// The CSV entry points: reading a file into its record and listing its columns and header.
#include "common/memory_guard.h"
#include "csv/csv_table.h"
#include "csv/file_text.h"
#include "kaldex/csv.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"

namespace kaldex {

namespace {

// Relies on names and columns running in parallel, one vector per name. The counts describe the
// table after the column choice: asking for one column of a three-column file gives n_columns 1.
ValueMap csv_meta(const csv::CsvTable& table) {
    Struct dtypes;
    for (std::size_t j = 0; j < table.names.size(); ++j)
        dtypes.insert_or_assign(table.names[j], table.columns[j].dtype_name());
    ValueMap meta;
    meta.insert_or_assign("n_rows", Value(static_cast<std::int64_t>(table.n_rows)));
    meta.insert_or_assign("n_columns", Value(static_cast<std::int64_t>(table.names.size())));
    meta.insert_or_assign("dtypes", Value(std::move(dtypes)));
    meta.insert_or_assign("delimiter", Value(table.inspection.delimiter));
    meta.insert_or_assign("has_header", Value(table.inspection.has_header));
    meta.insert_or_assign("n_comments", Value(static_cast<std::int64_t>(table.inspection.comments.size())));
    return meta;
}

}  // namespace

// The function-level try also covers registration, so a failure there passes through the same
// handler, which adds the path. The handler has no return value of its own and depends on the
// rethrow never coming back.
CsvDataFile read_csv_file(const std::filesystem::path& path, const CsvReading& reading,
                          const std::optional<std::string>& store_key, bool register_vectors) try {
    csv::CsvTable table =
        csv::read_csv_table(path, {reading.has_header, reading.delimiter, reading.columns, reading.encoding});
    CsvDataFile record;
    record.path = path;
    // Must come before the moves below, which empty the names, comments and delimiter it reads.
    record.meta = csv_meta(table);
    for (std::size_t j = 0; j < table.names.size(); ++j)
        record.variables.insert_or_assign(table.names[j], table.columns[j]);
    record.variable_names = std::move(table.names);
    record.has_header = table.inspection.has_header;
    // The header lists the final names of all the file's columns, while variable_names has just
    // the requested ones.
    if (record.has_header) record.header = std::move(table.inspection.header);
    record.comments = std::move(table.inspection.comments);
    record.delimiter = std::move(table.inspection.delimiter);
    // Done last, so a file that fails to parse registers nothing.
    if (register_vectors) {
        register_table(path, store_key, record.variables);
    }
    return record;
} catch (...) {
    detail::rethrow_read_failure(path);
}

std::vector<std::string> list_csv_variables(const std::filesystem::path& path, HeaderOption has_header,
                                            const std::string& delimiter, const std::string& encoding) {
    csv::CsvReadRequest request{has_header, delimiter, std::nullopt, encoding};
    // The rows are still parsed, so a broken row makes the listing fail just as a full read would.
    request.names_only = true;
    return csv::read_csv_table(path, request).names;
}

std::optional<std::vector<std::string>> list_csv_header(const std::filesystem::path& path, HeaderOption has_header,
                                                        const std::string& delimiter, const std::string& encoding) {
    // Checked here because this path bypasses read_csv_table. The text is inspected without
    // parsing the table body or applying header_names, so the result can differ from the names
    // list_csv_variables gives.
    csv::check_csv_path(path);
    const csv::FileText file(path, encoding);
    return csv::inspect_text(file.text(), delimiter, has_header, path_text(path)).header;
}

}  // namespace kaldex
