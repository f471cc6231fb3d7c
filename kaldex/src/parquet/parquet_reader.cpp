// Reading Parquet tables into records of named vectors.

#include <algorithm>

#include "common/matching_files.h"
#include "common/memory_guard.h"
#include "kaldex/column.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/parquet.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"
#include "parquet/column_plan.h"
#include "parquet/table_reader.h"

namespace kaldex {

namespace {

using detail::check_parquet_path;
using detail::PlannedColumn;

// Without a column list the whole plan is returned in its own order; otherwise the result follows
// the request, so a plan of a, b, c asked for c, a gives c, a. An empty list is a request for no
// columns, not for all.
std::vector<PlannedColumn> select(const std::vector<PlannedColumn>& plan, const ColumnList& columns) {
    if (!columns) return plan;
    const auto all = detail::planned_names(plan);
    std::vector<std::string> missing;
    // Unknown names are collected first so that the error reports all of them at once. This check
    // also lets the lookup below use the found position without testing it.
    for (const auto& name : *columns) {
        if (std::find(all.begin(), all.end(), name) == all.end()) missing.push_back(name);
    }
    if (!missing.empty())
        fail(ErrorKind::Key, "Requested columns not in file: " + list_form(missing) + ". Available: " + list_form(all));
    std::vector<PlannedColumn> out;
    for (const auto& name : *columns)
        out.push_back(plan[static_cast<std::size_t>(std::find(all.begin(), all.end(), name) - all.begin())]);
    return out;
}

// A range index has no stored data, so its values are computed: start 10 and step 5 over three
// rows give 10, 15, 20. The length comes from the row count passed in, not from a declared stop.
ParsedColumn range_column(const PlannedColumn& c, std::size_t rows) {
    std::vector<std::int64_t> v(rows);
    for (std::size_t i = 0; i < rows; ++i) v[i] = c.start + static_cast<std::int64_t>(i) * c.step;
    return ParsedColumn{Array::from_vector(DType::Int64, std::move(v)), {}};
}

// Stored fields are decoded in one call, then merged with the computed columns back into plan
// order.
std::vector<ParsedColumn> read_planned(const std::filesystem::path& path, const detail::ParquetFooter& footer,
                                       const std::vector<PlannedColumn>& plan) {
    std::vector<std::size_t> fields;
    for (const auto& c : plan) {
        if (c.field) fields.push_back(*c.field);
    }
    auto decoded = detail::read_fields(path, footer, fields);
    std::vector<ParsedColumn> out;
    // Advances only for columns with a field, the same test that filled the list. For a plan of
    // range, x, y the range leaves it at 0, x takes result 0 and y result 1.
    std::size_t next = 0;
    for (const auto& c : plan) {
        if (c.field)
            out.push_back(std::move(decoded[next++]));
        else
            out.push_back(range_column(c, static_cast<std::size_t>(footer.meta.num_rows)));
    }
    return out;
}

}  // namespace

// The try block spans the whole body, so a failure at any step reaches the handler together with
// the path. The handler has no record to return and must leave by throwing.
ParquetDataFile read_parquet_file(const std::filesystem::path& path, const ColumnList& columns,
                                  const std::optional<std::string>& store_key, bool register_vectors) try {
    check_parquet_path(path);
    detail::FileSource file(path);
    const detail::ParquetFooter footer = detail::read_footer(file);
    const auto plan = select(detail::plan_columns(footer), columns);
    auto parsed = read_planned(path, footer, plan);

    ParquetDataFile record;
    record.path = path;
    Struct dtypes;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        dtypes.insert_or_assign(plan[i].name, Value(parsed[i].values.dtype_name()));
        record.variables.insert_or_assign(plan[i].name, column_to_vector(parsed[i]));
        // Drops the decoded column once its vector exists, so the decoded data is not held until
        // the whole table has been converted.
        parsed[i] = ParsedColumn{};
        record.variable_names.push_back(plan[i].name);
    }
    // Taken from the footer, so the row count is known even when no column was selected.
    record.meta.insert_or_assign("n_rows", Value(static_cast<std::int64_t>(footer.meta.num_rows)));
    record.meta.insert_or_assign("n_columns", Value(static_cast<std::int64_t>(plan.size())));
    record.meta.insert_or_assign("dtypes", Value(std::move(dtypes)));
    // Registration comes last, so a file that fails to decode registers nothing.
    if (register_vectors) {
        register_table(path, store_key, record.variables);
    }
    return record;
} catch (...) {
    detail::rethrow_read_failure(path);
}

// Needs the footer only and reads no column data. The names come from the same plan that
// read_parquet_file selects from, so each can be requested there.
std::vector<std::string> list_parquet_variables(const std::filesystem::path& path) {
    check_parquet_path(path);
    detail::FileSource file(path);
    return detail::planned_names(detail::plan_columns(detail::read_footer(file)));
}

std::vector<ParquetDataFile> load_parquet_files(const std::filesystem::path& source, const std::string& pattern,
                                                bool recursive, const ColumnList& columns, bool register_vectors) {
    check_path(source);
    std::vector<std::filesystem::path> files;
    // The pattern and the recursive flag apply to directories only; any other path is taken as a
    // single file, whatever its name.
    if (std::filesystem::is_directory(source))
        files = detail::matching_files(source, pattern, recursive);
    else
        files.push_back(source);
    if (files.empty())
        fail(ErrorKind::NotFound, "No Parquet files matching '" + pattern + "' under " + path_text(source));
    std::vector<ParquetDataFile> out;
    // Files are read one after another in the order listed, and the first failure ends the call
    // without returning the tables already read.
    for (const auto& f : files) out.push_back(read_parquet_file(f, columns, std::nullopt, register_vectors));
    return out;
}

}  // namespace kaldex
