// Folders of CSV tables, MAT files, HDF5 tables and raw signals written as Parquet tables, one
// output per input, on the shared folder loop.
#include <functional>
#include <map>
#include <set>

#include "common/matching_files.h"
#include "convert/conversion_lines.h"
#include "convert/folder_run.h"
#include "convert/mat_outputs.h"
#include "convert/parquet_outputs.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

/// "{stem}.parquet" directly in folder, for every input.
std::vector<fs::path> flat_outputs(const std::vector<fs::path>& inputs, const fs::path& folder) {
    // Subfolders of the inputs are dropped: "in/a/run1.csv" with the folder "out" gives
    // "out/run1.parquet". Entry i belongs to inputs[i], a pairing that the conversions below rely
    // on when they index both lists.
    std::vector<fs::path> outputs;
    for (const fs::path& input : inputs) outputs.push_back(folder / (file_stem(input) + ".parquet"));
    return outputs;
}

/// The header lines (the destination and count lines included) around the folder loop: what
/// every folder conversion to Parquet shares.
std::vector<fs::path> run_conversion(const std::vector<fs::path>& inputs, const std::vector<fs::path>& outputs,
                                     const fs::path& parquet_directory, const std::string& header,
                                     const std::string& before_count, const std::string& after_count,
                                     const std::string& kind,
                                     const std::function<convert::Converted(std::size_t)>& convert_one,
                                     const FolderRun& run,
                                     const std::function<std::string(const fs::path&)>& input_name = {}) {
    // The folder loop passes a path, while convert_one needs a position to find the matching
    // output, so this map leads from one to the other. A path listed twice keeps its first
    // position, and at throws for a path that is not in inputs.
    std::map<fs::path, std::size_t> index;
    for (std::size_t i = 0; i < inputs.size(); ++i) index.emplace(inputs[i], i);
    // The header pieces are joined as they are, so a caller that passes a non-empty header,
    // before_count or after_count must end it with its own newline.
    return convert::run_folder_with_lines(
        inputs, outputs, [&](const fs::path& input) { return convert_one(index.at(input)); }, run, parquet_directory,
        {header + "Destination Parquet directory: " + path_text(parquet_directory) + "\n" + before_count +
             "Files to convert            : " + std::to_string(inputs.size()) + "\n" + after_count,
         "Parquet", kind},
        input_name);
}

/// path relative to folder, or its file name when it is not below folder.
std::string relative_name(const fs::path& path, const fs::path& folder) {
    // The paths are compared as text, without touching the disk. Normalising first lets
    // "in/./a/run1.mat" and "in" give "a/run1.mat".
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    // The result is empty when no relative path can be formed, as between an absolute and a
    // relative path, and begins with ".." when path lies outside folder. Both cases fall back to
    // the bare file name.
    if (relative.empty() || *relative.begin() == "..") return path.filename().string();
    return relative.generic_string();
}

}  // namespace

std::vector<fs::path> convert_csv_directory_to_parquet(const fs::path& csv_directory, const fs::path& parquet_directory,
                                                       const std::string& pattern, bool recursive,
                                                       const CsvReading& reading, const ParquetWriting& writing,
                                                       const FolderRun& run) {
    convert::require_folder(csv_directory, "csv_directory");
    // Created before the search, so the output folder remains even when nothing matches and the
    // call fails.
    convert::make_folder(parquet_directory);
    const std::vector<fs::path> inputs = detail::matching_files(csv_directory, pattern, recursive);
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No CSV files matching '" + pattern + "' under " + path_text(csv_directory));
    const std::vector<fs::path> outputs = flat_outputs(inputs, parquet_directory);
    return run_conversion(
        inputs, outputs, parquet_directory, "Source CSV directory        : " + path_text(csv_directory) + "\n", "", "",
        "CSV",
        [&](std::size_t i) {
            // Folder runs pass false for register_vectors, which the single-file conversion leaves
            // to its caller. The item lives for one call of the lambda, so tables do not pile up
            // over a long folder.
            const CsvDataFile item = convert::read_csv_for_conversion(inputs[i], reading, false);
            return convert::Converted{convert::write_parquet_output(_csv_to_dataframe(item), outputs[i], writing),
                                      convert::counts_detail(item.n_variables(), item.n_samples())};
        },
        run);
}

std::vector<fs::path> convert_mat_directory_to_parquet(const fs::path& mat_directory, const fs::path& parquet_directory,
                                                       const std::string& pattern, bool recursive, bool keep_tree,
                                                       const ParquetWriting& writing, const FolderRun& run) {
    convert::require_folder(mat_directory, "mat_directory");
    convert::make_folder(parquet_directory);
    const std::vector<fs::path> inputs = find_mat_files(mat_directory, pattern, recursive);
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No .mat files matching '" + pattern + "' under " + path_text(mat_directory));
    std::vector<fs::path> outputs = flat_outputs(inputs, parquet_directory);
    // The flat outputs are replaced by paths that repeat the input's place below mat_directory:
    // "in/a/run1.mat" goes to "out/a/run1.parquet" instead of "out/run1.parquet", which keeps
    // equal stems in different subfolders apart. The subfolders need not exist yet, since
    // write_parquet_output makes each target's folder.
    if (keep_tree)
        for (std::size_t i = 0; i < inputs.size(); ++i)
            outputs[i] =
                (parquet_directory / inputs[i].lexically_relative(mat_directory)).replace_extension(".parquet");
    return run_conversion(
        inputs, outputs, parquet_directory, "Source MATLAB directory     : " + path_text(mat_directory) + "\n", "",
        "recursive / keep_tree       : " + plain(recursive) + " / " + plain(keep_tree) + "\n", ".mat",
        [&](std::size_t i) {
            const MatFile item = read_mat_file(inputs[i], false);
            // The third value names the output relative to parquet_directory, so that
            // "a/run1.parquet" and "b/run1.parquet" can be told apart. The last argument of
            // run_conversion does the same for the inputs.
            return convert::Converted{convert::write_parquet_output(_mat_to_dataframe(item), outputs[i], writing),
                                      std::to_string(item.n_variables()) + " vars, format=" + item.format,
                                      relative_name(outputs[i], parquet_directory)};
        },
        run, [&](const fs::path& input) { return relative_name(input, mat_directory); });
}

std::vector<fs::path> convert_hdf5_directory_to_parquet(const fs::path& hdf5_directory,
                                                        const fs::path& parquet_directory, const std::string& pattern,
                                                        bool recursive, const ColumnList& columns,
                                                        const ParquetWriting& writing, const FolderRun& run) {
    convert::require_folder(hdf5_directory, "hdf5_directory");
    convert::make_folder(parquet_directory);
    std::vector<fs::path> inputs = detail::matching_files(hdf5_directory, pattern, recursive);
    // Only the exact pattern "*.h5" also brings in "*.hdf5" files; "run*.h5" is used as given. The
    // set drops repeated paths and leaves the merged list in path order, so "a.hdf5" comes before
    // "b.h5" rather than after all the .h5 files.
    if (pattern == "*.h5") {
        std::set<fs::path> all(inputs.begin(), inputs.end());
        for (fs::path& extra : detail::matching_files(hdf5_directory, "*.hdf5", recursive))
            all.insert(std::move(extra));
        inputs.assign(all.begin(), all.end());
    }
    // Tested after the second search, so a folder holding only .hdf5 files still passes with the
    // pattern "*.h5".
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No HDF5 files matching '" + pattern + "' under " + path_text(hdf5_directory));
    const std::vector<fs::path> outputs = flat_outputs(inputs, parquet_directory);
    return run_conversion(
        inputs, outputs, parquet_directory, "Source HDF5 directory       : " + path_text(hdf5_directory) + "\n", "", "",
        "HDF5",
        [&](std::size_t i) {
            // One column selection serves the whole folder, so it has to suit each file in it.
            const ParquetDataFile item = read_hdf5_file(inputs[i], columns, std::nullopt, false);
            return convert::Converted{convert::write_parquet_output(_datafile_to_dataframe(item), outputs[i], writing),
                                      convert::counts_detail(item.n_variables(), item.n_samples())};
        },
        run);
}

std::vector<fs::path> convert_raw_signal_directory_to_parquet(const fs::path& signal_directory,
                                                              const fs::path& parquet_directory, double fs,
                                                              const RawSampleType& dtype, const std::string& extension,
                                                              bool recursive, const ParquetWriting& writing,
                                                              const FolderRun& run) {
    convert::require_folder(signal_directory, "signal_directory");
    convert::make_folder(parquet_directory);
    // The search and the printed parameters line both use this normalised form, so the output
    // shows the extension that was really searched for.
    const std::string ext = _normalize_raw_extension(extension);
    const std::vector<fs::path> inputs = convert::raw_folder_inputs(signal_directory, ext, recursive);
    const std::vector<fs::path> outputs = flat_outputs(inputs, parquet_directory);
    return run_conversion(
        inputs, outputs, parquet_directory, convert::raw_source_line(signal_directory),
        convert::raw_parameters_line(ext, dtype, fs), "", "raw signal",
        [&](std::size_t i) {
            // The call takes a single fs and dtype and reads each input with them, so files that
            // need different values belong in separate runs.
            const RawSignalFile item = read_raw_signal_file(inputs[i], {.fs = fs, .dtype = dtype}, false);
            // No signal name is passed, and this function has no parameter for one, so the column
            // name is left to the default of _raw_signal_to_dataframe.
            return convert::Converted{
                convert::write_parquet_output(_raw_signal_to_dataframe(item), outputs[i], writing),
                convert::samples_detail(item)};
        },
        run);
}

}  // namespace kaldex
