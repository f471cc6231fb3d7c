// Many MAT files merged into one: one struct per source file.
#include <system_error>

#include "convert/mat_names.h"
#include "convert/mat_outputs.h"
#include "convert/mat_writer.h"
#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"
#include "mat/matio_handles.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

// Turns one source file into one struct. The three reserved names belong to the facts added at the
// end, so a variable called "mat_format" is stored as "mat_format_2" and is not overwritten.
Value file_struct(const MatFile& file) {
    convert::UniqueNames names{"source_name", "source_path", "mat_format"};
    Struct fields;
    // Names are cleaned first and made unique second, because different names can become equal: "a
    // b" and "a-b" both turn into "a_b", and the later one is stored as "a_b_2".
    for (const auto& [name, value] : file.variables)
        fields.insert_or_assign(names.take(_safe_mat_name(name)), _to_mat_compatible(value));
    fields.insert_or_assign("source_name", file.path.filename().string());
    fields.insert_or_assign("source_path", path_text(file.path));
    fields.insert_or_assign("mat_format", file.format);
    return fields;
}

/// The last component of a folder as given ("data/" and "data" both name "data").
std::string folder_name(const fs::path& folder) {
    // Making the path absolute lets "." yield the name of the current folder. Normalising keeps a
    // trailing separator, which leaves an empty file name, and in that case the parent path holds
    // the wanted component.
    const fs::path normal = fs::absolute(folder).lexically_normal();
    return (normal.has_filename() ? normal : normal.parent_path()).filename().string();
}

}  // namespace

fs::path write_combined_mat_file(const std::vector<MatFile>& files, const fs::path& output,
                                 const std::optional<fs::path>& source_directory, const MatWriting& writing) {
    // A destination ending in .mat is used as it is; anything else is a folder that receives
    // "combined.mat".
    const fs::path target = _resolve_mat_output_path(output, "combined.mat");
    // Runs before the conversion of the structs, so a refused overwrite costs no work.
    convert::refuse_existing(target, writing);
    if (files.empty()) fail(ErrorKind::InvalidValue, "No .mat files to combine (empty list).");
    convert::UniqueNames struct_names{"n_files", "file_names", "source_paths", "source_directory"};
    convert::MatVariables variables;
    std::vector<std::string> names, paths;
    for (const MatFile& file : files) {
        // names and paths grow together, so entry i of file_names and of source_paths describe the
        // same file. Two files called "run.mat" from different folders become "run" and "run_2",
        // and source_paths tells them apart.
        names.push_back(struct_names.take(_safe_mat_name(file_stem(file.path))));
        paths.push_back(path_text(file.path));
        variables.insert_or_assign(names.back(), file_struct(file));
    }
    // These names were reserved above, so adding them cannot replace a struct made from a source
    // file.
    variables.insert_or_assign("n_files", Array::scalar(DType::Int32, static_cast<std::int32_t>(files.size())));
    variables.insert_or_assign("file_names", convert::text_cell(names));
    variables.insert_or_assign("source_paths", convert::text_cell(paths));
    if (source_directory) variables.insert_or_assign("source_directory", path_text(*source_directory));
    // Declared before out, so it is destroyed after it and stays alive for the whole write.
    const mat::MatioMessages hook;
    OutputFile out(target);
    convert::write_mat_variables(out, variables, writing.do_compression);
    return target;
}

fs::path merge_mat_directory_to_mat(const fs::path& source_directory, const fs::path& destination,
                                    const std::string& pattern, bool recursive, const MatWriting& writing, bool verbose,
                                    std::ostream& out) {
    convert::require_folder(source_directory, "source_directory");
    const std::vector<fs::path> paths = find_mat_files(source_directory, pattern, recursive);
    if (paths.empty())
        fail(ErrorKind::NotFound, "No .mat files matching '" + pattern + "' under " + path_text(source_directory));
    const std::size_t n = paths.size();
    if (verbose) {
        out << "Source MATLAB directory : " << path_text(source_directory) << '\n'
            << "Files to merge          : " << n << '\n';
    }
    // All source files are held in memory together until the combined file has been written, so
    // memory use grows with the size of the folder.
    std::vector<MatFile> files;
    files.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        files.push_back(read_mat_file(paths[i], false));
        if (verbose)
            out << "  [" << i + 1 << '/' << n << "] " << paths[i].filename().string() << " ("
                << files.back().n_variables() << " vars, format=" << files.back().format << ")\n";
    }
    // Resolved here to give the default name its folder part: "runs/day1/" merged into "out" gives
    // "out/all_files_day1_mat.mat". The result ends in .mat, so write_combined_mat_file keeps it
    // unchanged when it resolves the path again.
    const fs::path output =
        _resolve_mat_output_path(destination, "all_files_" + folder_name(source_directory) + "_mat.mat");
    write_combined_mat_file(files, output, source_directory, writing);
    if (verbose) out << "Saved combined MATLAB file: " << path_text(output) << '\n';
    return output;
}

}  // namespace kaldex
