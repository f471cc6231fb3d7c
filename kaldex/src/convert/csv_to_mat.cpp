// CSV tables written as MAT files, one file or a folder at a time.
#include <ostream>
#include <system_error>

#include "common/matching_files.h"
#include "convert/conversion_lines.h"
#include "convert/csv_data_matrix.h"
#include "convert/folder_run.h"
#include "convert/mat_names.h"
#include "convert/mat_outputs.h"
#include "convert/mat_writer.h"
#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "mat/matio_handles.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

/// The CSV layout; item's columns may give way to views of "data" (see take_data_matrix).
convert::MatVariables csv_layout(CsvDataFile& item) {
    // Has to come before the loop below, so that the per-column variables are made from the views
    // of the matrix. In the other order they would be made from the old columns, which could then
    // stay in memory beside the matrix.
    std::optional<convert::ColumnMajorMatrix> data = convert::take_data_matrix(item);
    // Seeded with the fixed names, so that a column called "header" or "data" does not take a name
    // that is assigned further down.
    convert::UniqueNames names{"data",      "variable_names", "mat_variable_names", "has_header",
                               "header",    "comments",       "delimiter",          "n_rows",
                               "n_columns", "source_name",    "source_path"};
    convert::MatVariables variables;
    std::vector<std::string> chosen;
    for (const auto& name : item.variable_names) {
        // chosen stays parallel to variable_names. Both lists are stored in the file, so a reader
        // can map each original column name to the variable that holds it.
        chosen.push_back(names.take(_safe_mat_name(name)));
        variables.insert_or_assign(chosen.back(), _to_mat_compatible(item.variables.at(name)));
    }
    // "data" is left out when the table has no columns or their lengths differ; the remaining
    // variables are written in either case.
    if (data) variables.insert_or_assign("data", std::move(*data));
    variables.insert_or_assign("variable_names", convert::text_cell(item.variable_names));
    variables.insert_or_assign("mat_variable_names", convert::text_cell(chosen));
    variables.insert_or_assign("has_header", Array::scalar(DType::Bool, static_cast<std::uint8_t>(item.has_header)));
    // A missing header is stored as an empty list, so the variable exists in every layout and
    // has_header tells the cases apart.
    variables.insert_or_assign("header", convert::text_cell(item.header.value_or(std::vector<std::string>{})));
    variables.insert_or_assign("comments", convert::text_cell(item.comments));
    variables.insert_or_assign("delimiter", item.delimiter);
    variables.insert_or_assign("n_rows", Array::scalar(DType::Int64, static_cast<std::int64_t>(item.n_samples())));
    variables.insert_or_assign("n_columns", Array::scalar(DType::Int64, static_cast<std::int64_t>(item.n_variables())));
    variables.insert_or_assign("source_name", item.path.filename().string());
    variables.insert_or_assign("source_path", path_text(item.path));
    return variables;
}

/// Writes item to target; a record that alone holds its columns is consumed column by column.
fs::path write_csv_layout(CsvDataFile item, const fs::path& target, const MatWriting& writing) {
    // Tested before the layout is built, so a refused target costs no conversion work and leaves
    // item's columns untouched.
    convert::refuse_existing(target, writing);
    const convert::MatVariables variables = csv_layout(item);
    // Opened only when the layout is complete, so a failure while building it happens before the
    // target is involved.
    OutputFile out(target);
    convert::write_mat_variables(out, variables, writing.do_compression);
    return target;
}

CsvDataFile read_for_conversion(const fs::path& path, const CsvReading& reading, bool register_vectors) {
    return read_csv_file(path, reading, std::nullopt, register_vectors);
}

}  // namespace

fs::path write_csv_to_mat(const CsvDataFile& item, const std::optional<fs::path>& output, const MatWriting& writing) {
    const fs::path target = output ? _resolve_csv_mat_destination(item.path, *output) : convert::beside(item.path);
    // The named object lives until the function returns and so spans the whole write; an unnamed
    // temporary would end on this line.
    const mat::MatioMessages hook;
    // item is const here, so the by-value parameter receives a copy and the caller's record keeps
    // its own columns instead of getting views.
    return write_csv_layout(item, target, writing);
}

fs::path convert_csv_file_to_mat(const fs::path& csv_file, const fs::path& destination, const CsvReading& reading,
                                 const MatWriting& writing, bool verbose, bool register_vectors, std::ostream& out) {
    convert::require_file(csv_file, "CSV file not found: ");
    const fs::path target = _resolve_csv_mat_destination(csv_file, destination);
    CsvDataFile item = read_for_conversion(csv_file, reading, register_vectors);
    // Has to be taken before item is moved into the writer, as the verbose lines are printed after
    // the write, when the record is gone.
    const convert::CsvFacts facts = convert::csv_facts(item);
    const mat::MatioMessages hook;
    write_csv_layout(std::move(item), target, writing);
    if (verbose) convert::print_csv_conversion(out, csv_file, "Destination MATLAB file   : ", target, facts);
    return target;
}

std::vector<fs::path> convert_csv_directory_to_mat(const fs::path& csv_directory, const fs::path& mat_directory,
                                                   const std::string& pattern, bool recursive,
                                                   const CsvReading& reading, const MatWriting& writing,
                                                   const FolderRun& run) {
    convert::require_folder(csv_directory, "csv_directory");
    // Runs ahead of the scan, so the output folder can already be there when the call fails for
    // want of matching files.
    convert::make_folder(mat_directory);
    const std::vector<fs::path> inputs = detail::matching_files(csv_directory, pattern, recursive);
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No CSV files matching '" + pattern + "' under " + path_text(csv_directory));
    const mat::MatioMessages hook;  // before any worker starts
    // The planned list and the path computed in the lambda have to agree for each input: the run
    // groups inputs by planned path, and that grouping is what keeps two workers from writing one
    // file at the same time.
    return convert::run_folder_with_lines(
        inputs, convert::planned_outputs(inputs, mat_directory),
        [&](const fs::path& input) {
            CsvDataFile item = read_for_conversion(input, reading, false);
            // Formed before the move. Braced initialisers are evaluated from left to right, so
            // inside the braces below the counts would be read from a record already handed to the
            // writer.
            const std::string detail = convert::counts_detail(item.n_variables(), item.n_samples());
            return convert::Converted{
                write_csv_layout(std::move(item), convert::planned_output(input, mat_directory), writing), detail};
        },
        run, mat_directory,
        {"Source CSV directory      : " + path_text(csv_directory) + "\nDestination MATLAB directory: " +
             path_text(mat_directory) + "\nFiles to convert          : " + std::to_string(inputs.size()) + "\n",
         "MATLAB", "CSV"});
}

}  // namespace kaldex
