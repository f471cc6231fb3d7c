// Raw signal files written as MAT files, one file or a folder at a time.
#include <ostream>

#include "convert/conversion_lines.h"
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

// Gathers everything one MAT file holds: the samples under a name of their own, then the values
// that describe them. The samples' name is signal_name if given and the source file's stem
// otherwise, and either one goes through _safe_mat_name.
convert::MatVariables raw_layout(const RawSignalFile& item, const std::optional<std::string>& signal_name) {
    // The fixed names are registered before the signal asks for one, because insert_or_assign
    // replaces without complaint: samples stored as dt, say from a file with that stem, would be
    // lost to the scalar dt below. A new fixed variable needs its name in this list too.
    convert::UniqueNames names{"fs", "dt", "T", "n_samples", "dtype", "source_name", "source_path"};
    convert::MatVariables variables;
    variables.insert_or_assign(names.take(_safe_mat_name(signal_name.value_or(file_stem(item.path)))), item.signal);
    variables.insert_or_assign("fs", Array::scalar(DType::Float64, item.fs));
    variables.insert_or_assign("dt", Array::scalar(DType::Float64, item.dt()));
    variables.insert_or_assign("T", Array::scalar(DType::Float64, item.T()));
    variables.insert_or_assign("n_samples", Array::scalar(DType::Int64, static_cast<std::int64_t>(item.n_samples())));
    variables.insert_or_assign("dtype", item.dtype_name);
    variables.insert_or_assign("source_name", item.path.filename().string());
    variables.insert_or_assign("source_path", path_text(item.path));
    return variables;
}

// The last step shared by the three public functions. Each of them keeps a MatioMessages object
// alive around the call, so a new caller should do the same.
fs::path write_raw_layout(const RawSignalFile& item, fs::path target, const std::optional<std::string>& signal_name,
                          const MatWriting& writing) {
    // Comes before the OutputFile is constructed, so that an unwanted overwrite is refused while
    // the target is still untouched.
    convert::refuse_existing(target, writing);
    const convert::MatVariables variables = raw_layout(item, signal_name);
    OutputFile out(target);
    convert::write_mat_variables(out, variables, writing.do_compression);
    return target;
}

}  // namespace

fs::path write_raw_signal_to_mat(const RawSignalFile& item, const std::optional<fs::path>& output,
                                 const std::optional<std::string>& signal_name, const MatWriting& writing) {
    const fs::path target =
        output ? _resolve_raw_signal_mat_destination(item.path, *output) : convert::beside(item.path);
    // The object needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, before the write starts.
    const mat::MatioMessages hook;
    return write_raw_layout(item, target, signal_name, writing);
}

// Returns the resolved target, which can differ from the destination passed in. The summary is
// printed last, so a write that throws prints none.
fs::path convert_raw_signal_file_to_mat(const fs::path& signal_file, const fs::path& destination, double fs,
                                        const RawSampleType& dtype, const std::optional<std::string>& signal_name,
                                        const MatWriting& writing, bool verbose, bool register_vectors,
                                        std::ostream& out) {
    convert::require_file(signal_file, "Raw signal file not found: ");
    const fs::path target = _resolve_raw_signal_mat_destination(signal_file, destination);
    const RawSignalFile item = read_raw_signal_file(signal_file, {.fs = fs, .dtype = dtype}, register_vectors);
    const mat::MatioMessages hook;
    write_raw_layout(item, target, signal_name, writing);
    if (verbose) convert::print_raw_conversion(out, signal_file, "Destination MATLAB file   : ", target, item);
    return target;
}

std::vector<fs::path> convert_raw_signal_directory_to_mat(const fs::path& signal_directory,
                                                          const fs::path& mat_directory, double fs,
                                                          const RawSampleType& dtype, const std::string& extension,
                                                          bool recursive, const MatWriting& writing,
                                                          const FolderRun& run) {
    // The source folder is checked before the output folder is made.
    convert::require_folder(signal_directory, "signal_directory");
    convert::make_folder(mat_directory);
    const std::string ext = _normalize_raw_extension(extension);
    const std::vector<fs::path> inputs = convert::raw_folder_inputs(signal_directory, ext, recursive);
    const mat::MatioMessages hook;  // before any worker starts
    // The same inputs list feeds the planned outputs, the conversions and the count in the
    // heading, so the three agree. The lambda borrows the parameters by reference and may run on
    // several workers, so it must not modify them.
    return convert::run_folder_with_lines(
        inputs, convert::planned_outputs(inputs, mat_directory),
        [&](const fs::path& input) {
            const RawSignalFile item = read_raw_signal_file(input, {.fs = fs, .dtype = dtype}, false);
            // Braced initializers are evaluated left to right, so the file is written before its
            // detail text is made.
            return convert::Converted{
                write_raw_layout(item, convert::planned_output(input, mat_directory), std::nullopt, writing),
                convert::samples_detail(item)};
        },
        run, mat_directory,
        {convert::raw_source_line(signal_directory) + "Destination MATLAB directory: " + path_text(mat_directory) +
             "\n" + convert::raw_parameters_line(ext, dtype, fs) +
             "Files to convert            : " + std::to_string(inputs.size()) + "\n",
         "MATLAB", "raw signal"});
}

}  // namespace kaldex
