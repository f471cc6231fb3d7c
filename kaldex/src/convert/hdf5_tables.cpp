// CSV tables, raw signals and Parquet files written in the HDF5 table layout, one file or a
// folder at a time.
#include <ostream>

#include "common/matching_files.h"
#include "convert/conversion_lines.h"
#include "convert/csv_data_matrix.h"
#include "convert/folder_run.h"
#include "convert/hdf5_destination.h"
#include "convert/mat_outputs.h"
#include "hdf5/table_writer.h"
#include "hdf5/write_data.h"
#include "kaldex/convert_hdf5.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/parquet.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

// Gives counts one signed 64-bit type, so the integer type stored in the HDF5 file does not follow
// the platform's size_t.
std::int64_t count(std::size_t n) {
    return static_cast<std::int64_t>(n);
}

// Only the stem of the input is kept, not its subfolder: "in/a/run.csv" with folder "out" gives
// "out/run.h5".
fs::path hdf5_output(const fs::path& input, const fs::path& folder) {
    return folder / (file_stem(input) + ".h5");
}

// The result runs parallel to inputs: entry i is the output of input i. The folder conversions
// hand this list to the runner and call hdf5_output again for each file, so the planned and the
// written paths agree.
std::vector<fs::path> hdf5_outputs(const std::vector<fs::path>& inputs, const fs::path& folder) {
    std::vector<fs::path> outputs;
    for (const auto& input : inputs) outputs.push_back(hdf5_output(input, folder));
    return outputs;
}

// Called before an output is opened, so an item with no variables leaves an existing target alone.
void require_variables(std::size_t n, const fs::path& path) {
    if (n == 0) fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(path));
}

// ---- CSV -----------------------------------------------------------------------------------

/// The common element type of a "data" matrix, or nothing when the columns cannot stand side
/// by side as numbers (a text or date-time column, unequal lengths, booleans only).
std::optional<DType> data_matrix_dtype(const CsvDataFile& item) {
    // The first column sets the row count that the others must match. front() needs at least one
    // name, and write_csv rejects an item without variables before this is reached.
    const std::size_t rows = item.variables.at(item.variable_names.front()).size();
    // Each column must also be one-dimensional, since write_data_matrix reads it as a flat run of
    // values with one value per row.
    for (const auto& name : item.variable_names)
        if (item.variables.at(name).size() != rows || item.variables.at(name).ndim() != 1) return std::nullopt;
    const DType common = convert::promoted_dtype(item);
    // Booleans mixed with numbers can still form a matrix, because only a common type that is
    // itself Bool is turned away here.
    if (is_generic(common) || common == DType::Bool) return std::nullopt;
    // Half precision is widened to single, so Float16 is never returned. The compile-time branch
    // in write_data_matrix relies on this.
    return common == DType::Float16 ? DType::Float32 : common;
}

/// "data": rows × columns, built a block of rows at a time as the chunks are written.
void write_data_matrix(hid_t file, const CsvDataFile& item, DType dtype, const Hdf5Compression& compression) {
    // These pointers refer to arrays owned by item, so item must stay alive and unchanged until
    // write_rows returns. Their order follows variable_names and becomes the column order of the
    // matrix.
    std::vector<const Array*> columns;
    for (const auto& name : item.variable_names) columns.push_back(&item.variables.at(name));
    const std::size_t rows = columns.front()->size(), cols = columns.size();
    // Turns the runtime dtype into the compile-time storage type T, so the buffer layout and the
    // casts below are fixed for the whole matrix.
    visit_fixed_dtype(dtype, [&](auto tag) {
        using T = storage_t<decltype(tag)::value>;
        h5::RowSource source;
        source.rows = rows;
        // The size of one full row across all columns: 3 columns of 8-byte Float64 make 24 bytes.
        // The buffer passed to fill has to hold n times this.
        source.row_bytes = cols * sizeof(T);
        source.rank = 2;
        // Writes rows first to first + n - 1 into out. It captures locals by reference, which
        // holds because source is used only by the write_rows call in this same scope.
        source.fill = [&](std::size_t first, std::size_t n, char* out) {
            T* cells = reinterpret_cast<T*>(out);
            // Columns form the outer loop so that the source type is resolved once per column and
            // block, not once per cell. Columns of different types can then feed the same matrix.
            for (std::size_t j = 0; j < cols; ++j) {
                visit_fixed_dtype(columns[j]->dtype(), [&](auto from_tag) {
                    using From = storage_t<decltype(from_tag)::value>;
                    const std::span<const From> in = columns[j]->values<From>();
                    // The test is made at compile time, so no cast to half precision has to exist
                    // for the source types.
                    if constexpr (std::is_same_v<T, Float16Bits>) {
                        (void)in;  // never: half precision widens to single
                    } else {
                        // Cells are laid out row by row while the input is stored by column. With
                        // cols = 3, first = 100, r = 2 and j = 1, the value at index 102 of the
                        // second column goes to cell 2 * 3 + 1 = 7.
                        for (std::size_t r = 0; r < n; ++r)
                            cells[r * cols + j] = convert::cast_sample<T>(in[first + r]);
                    }
                });
            }
        };
        h5::write_rows(file, "data", dtype, Shape{rows, cols}, source, compression);
    });
}

// Stores the table column by column together with its header and comments, then adds the matrix
// form when the columns allow it. The caller opens the output and checks that there are variables.
void write_csv_layout(const CsvDataFile& item, OutputFile& out, const Hdf5Compression& compression) {
    convert::write_hdf5_file(out, [&](hid_t file, hid_t root) {
        convert::write_source_attributes(root, "Data vectors converted from a CSV table", "csv", item.path);
        h5::write_attribute(root, "n_samples", count(item.n_samples()));
        h5::write_attribute(root, "n_variables", count(item.n_variables()));
        h5::write_attribute(root, "has_header", item.has_header);
        h5::write_attribute(root, "delimiter", item.delimiter);
        h5::write_table(file, item.variables, item.variable_names, compression);
        // A table without a header passes an empty list, so the "header" entry is still written.
        // The has_header attribute tells that case apart from a header that is present.
        h5::write_texts(file, "header", item.header.value_or(std::vector<std::string>{}), Hdf5Compression::none());
        h5::write_texts(file, "comments", item.comments, Hdf5Compression::none());
        // The matrix is an extra copy of the same values. When a column is text or the lengths
        // differ, this step is passed over and the table written above still holds the whole
        // content.
        if (const std::optional<DType> dtype = data_matrix_dtype(item))
            write_data_matrix(file, item, *dtype, compression);
    });
}

// Shared by the single-file and folder conversions, which differ only in how they choose target.
// The check for variables must stay ahead of open_hdf5_output, so that an empty table fails before
// any output is opened.
fs::path write_csv(const CsvDataFile& item, const fs::path& target, const Hdf5Writing& writing) {
    require_variables(item.n_variables(), item.path);
    OutputFile out = convert::open_hdf5_output(item.path, target, writing.compression, writing.overwrite);
    write_csv_layout(item, out, writing.compression);
    return out.target();
}

// Keeps the fixed third argument in one place, so single files and folder runs read a CSV file in
// the same way.
CsvDataFile read_csv(const fs::path& path, const CsvReading& reading, bool register_vectors) {
    return read_csv_file(path, reading, std::nullopt, register_vectors);
}

// ---- raw signals ---------------------------------------------------------------------------

fs::path write_raw(const RawSignalFile& item, const fs::path& target, const std::optional<std::string>& signal_name,
                   const Hdf5Writing& writing) {
    OutputFile out = convert::open_hdf5_output(item.path, target, writing.compression, writing.overwrite);
    // Without a given name the signal takes the stem of its source file, so "pump.bin" is stored
    // as "pump".
    const std::string name = signal_name.value_or(file_stem(item.path));
    // Computed once, so that the attributes and the scalar datasets written below carry identical
    // values.
    const double dt = item.dt(), T = item.T();
    convert::write_hdf5_file(out, [&](hid_t file, hid_t root) {
        convert::write_source_attributes(root, "Raw binary signal converted to HDF5", "raw_signal", item.path);
        // The sampling facts are stored twice: here as attributes of the root, and further down as
        // small datasets of their own. A change to one set needs the same change in the other.
        h5::write_attribute(root, "fs", item.fs);
        h5::write_attribute(root, "dt", dt);
        h5::write_attribute(root, "T", T);
        h5::write_attribute(root, "n_samples", count(item.n_samples()));
        h5::write_attribute(root, "dtype", item.dtype_name);
        h5::write_attribute(root, "n_variables", std::int64_t{1});
        // A map with one entry lets the signal pass through the same write_table as CSV and
        // Parquet tables, which is why n_variables is fixed at 1.
        VectorMap variables;
        variables.insert_or_assign(name, item.signal);
        h5::write_table(file, variables, {name}, writing.compression);
        // Single values gain nothing from compression, so these datasets use none() whatever the
        // caller chose for the signal.
        h5::write_array(file, "fs", Array::scalar(DType::Float64, item.fs), Hdf5Compression::none());
        h5::write_array(file, "dt", Array::scalar(DType::Float64, dt), Hdf5Compression::none());
        h5::write_array(file, "T", Array::scalar(DType::Float64, T), Hdf5Compression::none());
        h5::write_array(file, "n_samples", Array::scalar(DType::Int64, count(item.n_samples())),
                        Hdf5Compression::none());
        h5::write_texts(file, "dtype", {item.dtype_name}, Hdf5Compression::none(), true);
    });
    return out.target();
}

// Checks existence first and the suffix second, so a missing file is reported as missing even when
// its suffix is also wrong. Case is ignored: "a.PQ" and "a.Parquet" both pass.
void require_parquet_file(const fs::path& path) {
    convert::require_file(path, "Parquet file not found: ");
    std::string ext = path.extension().string();
    // The step through unsigned char is required, since std::tolower is undefined for negative
    // values and a non-ASCII byte can be negative in a plain char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".parquet" && ext != ".pq")
        fail(ErrorKind::InvalidValue, "Expected a Parquet file, got: " + path_text(path));
}

}  // namespace

// Writes a table that is already in memory. A given output goes through single_file_output, and
// without one the path is derived from the item's own path.
fs::path write_csv_to_hdf5(const CsvDataFile& item, const std::optional<fs::path>& output, const Hdf5Writing& writing) {
    return write_csv(item, output ? convert::single_file_output(item.path, *output) : default_hdf5_path(item.path),
                     writing);
}

// Reads, writes and then reports, in that order, so the summary is printed only once the file has
// been written. The returned path is the one write_csv settled on, not the destination argument.
fs::path convert_csv_file_to_hdf5(const fs::path& csv_file, const fs::path& destination, const CsvReading& reading,
                                  const Hdf5Writing& writing, bool verbose, bool register_vectors, std::ostream& out) {
    // Tested ahead of the read so that a missing file gets a message that names it as the CSV
    // input.
    convert::require_file(csv_file, "CSV file not found: ");
    const CsvDataFile item = read_csv(csv_file, reading, register_vectors);
    const fs::path target = write_csv(item, convert::single_file_output(csv_file, destination), writing);
    if (verbose)
        convert::print_csv_conversion(out, csv_file, "Destination HDF5 file     : ", target, convert::csv_facts(item));
    return target;
}

// Converts every matching CSV file into one flat output folder. The argument checks come first,
// and the loop over the files is left to run_folder_with_lines, which gets a callback that handles
// one input.
std::vector<fs::path> convert_csv_directory_to_hdf5(const fs::path& csv_directory, const fs::path& hdf5_directory,
                                                    const std::string& pattern, bool recursive,
                                                    const CsvReading& reading, const Hdf5Writing& writing,
                                                    const FolderRun& run) {
    convert::require_folder(csv_directory, "csv_directory");
    // The settings are the same for each file, so they are checked once here, before a folder is
    // created or a file is read.
    h5::check_compression(writing.compression);
    convert::make_folder(hdf5_directory);
    const std::vector<fs::path> inputs = detail::matching_files(csv_directory, pattern, recursive);
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No CSV files matching '" + pattern + "' under " + path_text(csv_directory));
    return convert::run_folder_with_lines(
        inputs, hdf5_outputs(inputs, hdf5_directory),
        [&](const fs::path& input) {
            // Vectors are not registered in a folder run. The item is local to the callback, so
            // its data is released before the callback returns to the runner.
            const CsvDataFile item = read_csv(input, reading, false);
            return convert::Converted{write_csv(item, hdf5_output(input, hdf5_directory), writing),
                                      convert::counts_detail(item.n_variables(), item.n_samples())};
        },
        run, hdf5_directory,
        {"Source CSV directory      : " + path_text(csv_directory) + "\nDestination HDF5 directory: " +
             path_text(hdf5_directory) + "\nFiles to convert          : " + std::to_string(inputs.size()) + "\n",
         "HDF5", "CSV"});
}

// The same choice of target as in write_csv_to_hdf5, with the optional signal name passed on;
// write_raw fills it in when absent.
fs::path write_raw_signal_to_hdf5(const RawSignalFile& item, const std::optional<fs::path>& output,
                                  const std::optional<std::string>& signal_name, const Hdf5Writing& writing) {
    return write_raw(item, output ? convert::single_file_output(item.path, *output) : default_hdf5_path(item.path),
                     signal_name, writing);
}

// A raw file is read with the sampling rate and sample type given by the caller, so these two
// values decide how the samples are read and which facts are stored beside them.
fs::path convert_raw_signal_file_to_hdf5(const fs::path& signal_file, const fs::path& destination, double fs,
                                         const RawSampleType& dtype, const std::optional<std::string>& signal_name,
                                         const Hdf5Writing& writing, bool verbose, bool register_vectors,
                                         std::ostream& out) {
    convert::require_file(signal_file, "Raw signal file not found: ");
    const RawSignalFile item = read_raw_signal_file(signal_file, {.fs = fs, .dtype = dtype}, register_vectors);
    const fs::path target =
        write_raw(item, convert::single_file_output(signal_file, destination), signal_name, writing);
    if (verbose) convert::print_raw_conversion(out, signal_file, "Destination HDF5 file     : ", target, item);
    return target;
}

// Applies one sampling rate and one sample type to the whole folder, so files recorded with other
// settings need a run of their own.
std::vector<fs::path> convert_raw_signal_directory_to_hdf5(const fs::path& signal_directory,
                                                           const fs::path& hdf5_directory, double fs,
                                                           const RawSampleType& dtype, const std::string& extension,
                                                           bool recursive, const Hdf5Writing& writing,
                                                           const FolderRun& run) {
    convert::require_folder(signal_directory, "signal_directory");
    h5::check_compression(writing.compression);
    convert::make_folder(hdf5_directory);
    // The normalised form is used both to find the inputs and in the printed parameters, so the
    // report shows the extension that was really searched for.
    const std::string ext = _normalize_raw_extension(extension);
    const std::vector<fs::path> inputs = convert::raw_folder_inputs(signal_directory, ext, recursive);
    return convert::run_folder_with_lines(
        inputs, hdf5_outputs(inputs, hdf5_directory),
        [&](const fs::path& input) {
            const RawSignalFile item = read_raw_signal_file(input, {.fs = fs, .dtype = dtype}, false);
            // No signal name is passed, so each output names its signal after its own source file.
            return convert::Converted{write_raw(item, hdf5_output(input, hdf5_directory), std::nullopt, writing),
                                      convert::samples_detail(item)};
        },
        run, hdf5_directory,
        {convert::raw_source_line(signal_directory) + "Destination HDF5 directory  : " + path_text(hdf5_directory) +
             "\n" + convert::raw_parameters_line(ext, dtype, fs) +
             "Files to convert            : " + std::to_string(inputs.size()) + "\n",
         "HDF5", "raw signal"});
}

// Reads the chosen columns and writes them. The suffix is not tested here, unlike in
// convert_parquet_file_to_hdf5, so the reader alone decides whether the file is acceptable.
fs::path parquet_to_hdf5(const fs::path& path, const std::optional<fs::path>& output, const ColumnList& columns,
                         bool register_vectors, const Hdf5Writing& writing) {
    const ParquetDataFile item = read_parquet_file(path, columns, std::nullopt, register_vectors);
    return write_parquet_to_hdf5(item, output, writing.compression, writing.overwrite);
}

// Accepts either one file or a folder; pattern and recursive matter only for a folder. The
// returned paths are in the order in which the inputs were processed.
std::vector<fs::path> parquet_files_to_hdf5(const fs::path& source, const std::string& pattern, bool recursive,
                                            const ColumnList& columns, const std::optional<fs::path>& output_dir,
                                            bool register_vectors, const Hdf5Writing& writing) {
    check_path(source);
    h5::check_compression(writing.compression);
    std::error_code ec;
    // With the error_code overload a failed query yields false instead of throwing, so a path that
    // cannot be examined is taken as a single file and left to the reader to judge.
    const std::vector<fs::path> inputs = fs::is_directory(source, ec)
                                             ? detail::matching_files(source, pattern, recursive)
                                             : std::vector<fs::path>{source};
    // Only a folder search can end up empty, since a single source always gives a list of one.
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No Parquet files matching '" + pattern + "' under " + path_text(source));
    std::vector<fs::path> written;
    for (const auto& input : inputs) {  // one table in memory at a time
        const ParquetDataFile item = read_parquet_file(input, columns, std::nullopt, register_vectors);
        // Without output_dir the target stays empty, and the choice is left to open_hdf5_output,
        // which is also given the source path.
        const std::optional<fs::path> target =
            output_dir ? std::optional<fs::path>(hdf5_output(input, *output_dir)) : std::nullopt;
        // No error is caught in this loop, so a failing input ends the call and the files written
        // before it stay on disk.
        written.push_back(write_parquet_to_hdf5(item, target, writing.compression, writing.overwrite));
    }
    return written;
}

// The destination is always taken as a folder and created when missing, so a value such as
// "out.h5" would become a folder name. The CSV and raw signal versions resolve theirs through
// single_file_output instead.
fs::path convert_parquet_file_to_hdf5(const fs::path& parquet_file, const fs::path& hdf5_directory,
                                      const ColumnList& columns, const Hdf5Writing& writing, bool verbose,
                                      bool register_vectors, std::ostream& out) {
    require_parquet_file(parquet_file);
    convert::make_folder(hdf5_directory);
    const ParquetDataFile item = read_parquet_file(parquet_file, columns, std::nullopt, register_vectors);
    const fs::path target =
        write_parquet_to_hdf5(item, hdf5_output(parquet_file, hdf5_directory), writing.compression, writing.overwrite);
    if (verbose) {
        out << "Source Parquet file       : " << path_text(parquet_file) << '\n'
            << "Destination HDF5 directory: " << path_text(hdf5_directory) << '\n'
            << "Saved HDF5                : " << path_text(target) << '\n'
            << "  variables : " << item.n_variables() << '\n'
            << "  samples   : " << item.n_samples() << '\n';
    }
    // This is the path reported by the writer, the same one shown on the "Saved HDF5" line.
    return target;
}

// The Parquet counterpart of the CSV folder run, with the same order of checks, but with its own
// rule for files that cannot be converted.
std::vector<fs::path> convert_parquet_directory_to_hdf5(const fs::path& parquet_directory,
                                                        const fs::path& hdf5_directory, const std::string& pattern,
                                                        bool recursive, const ColumnList& columns,
                                                        const Hdf5Writing& writing, const FolderRun& run) {
    convert::require_folder(parquet_directory, "parquet_directory");
    h5::check_compression(writing.compression);
    convert::make_folder(hdf5_directory);
    const std::vector<fs::path> inputs = detail::matching_files(parquet_directory, pattern, recursive);
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No Parquet files matching '" + pattern + "' under " + path_text(parquet_directory));
    // The caller's options arrive as const, so the setting is changed on a copy while the other
    // options of the run are kept.
    FolderRun strict = run;  // a bad Parquet file always stops the run: nothing is skipped
    strict.skip_invalid = false;
    return convert::run_folder_with_lines(
        inputs, hdf5_outputs(inputs, hdf5_directory),
        [&](const fs::path& input) {
            // The table belongs to this call alone, and its counts are taken for the progress
            // detail before it is released.
            const ParquetDataFile item = read_parquet_file(input, columns, std::nullopt, false);
            return convert::Converted{
                write_parquet_to_hdf5(item, hdf5_output(input, hdf5_directory), writing.compression, writing.overwrite),
                convert::counts_detail(item.n_variables(), item.n_samples())};
        },
        strict, hdf5_directory,
        {"Source Parquet directory : " + path_text(parquet_directory) + "\nDestination HDF5 directory: " +
             path_text(hdf5_directory) + "\nFiles to convert          : " + std::to_string(inputs.size()) + "\n",
         "HDF5", "Parquet"});
}

}  // namespace kaldex
