// CSV tables, MAT files, HDF5 tables and raw signals written as Parquet tables, one file at a time.
#include <algorithm>
#include <cctype>
#include <ostream>

#include "convert/conversion_lines.h"
#include "convert/mat_outputs.h"
#include "convert/parquet_outputs.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/parquet_convert.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

// The result keeps its dot and is lowered byte by byte: "RUN.PQ" gives ".pq", and a name without
// an extension gives an empty string.
std::string lower_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    // tolower is undefined for negative values other than EOF, and a plain char may be negative,
    // hence the unsigned char parameter.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Without an output the table goes beside its source, so "data/run1.csv" becomes
// "data/run1.parquet". With one, _resolve_parquet_destination decides, and may create a folder on
// the way.
fs::path target_for(const fs::path& source, const std::optional<fs::path>& output) {
    return output ? _resolve_parquet_destination(source, *output) : fs::path(source).replace_extension(".parquet");
}

void require_variables(std::size_t count, const fs::path& path) {
    if (count == 0) fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(path));
}

}  // namespace

// Goes by the name alone; the file need not exist. The answer also decides whether a destination
// is taken as a file or as a folder, so accepting a further extension here changes where
// conversions write.
bool is_parquet_path(const fs::path& path) {
    const std::string ext = lower_extension(path);
    return ext == ".parquet" || ext == ".pq";
}

// A destination with a Parquet extension is the file itself; anything else is taken as a folder,
// even if it has another extension. For the source "in/run1.csv", "out/all.pq" stays as it is,
// "out" gives "out/run1.parquet" and "out/x.csv" gives "out/x.csv/run1.parquet".
fs::path _resolve_parquet_destination(const fs::path& source, const fs::path& destination) {
    if (is_parquet_path(destination)) {
        convert::make_folder(destination.parent_path());
        return destination;
    }
    convert::make_folder(destination);
    return destination / (file_stem(source) + ".parquet");
}

namespace convert {

fs::path write_parquet_output(const VectorMap& table, fs::path target, const ParquetWriting& writing) {
    // The suffix is settled before the overwrite check so that the check looks at the path really
    // written: "out/run1.dat" is checked and written as "out/run1.parquet". A ".pq" target keeps
    // its suffix.
    if (!is_parquet_path(target)) target.replace_extension(".parquet");
    refuse_existing(target, MatWriting{writing.overwrite});
    make_folder(target.parent_path());
    write_parquet_table(target, table, writing.compression);
    return target;
}

CsvDataFile read_csv_for_conversion(const fs::path& path, const CsvReading& reading, bool register_vectors) {
    return read_csv_file(path, reading, std::nullopt, register_vectors);
}

}  // namespace convert

fs::path write_csv_to_parquet(const CsvDataFile& item, const std::optional<fs::path>& output,
                              const ParquetWriting& writing) {
    // Must stay ahead of the next statement: the arguments there are evaluated in no fixed order,
    // and target_for may create the output folder. An item without variables fails before that can
    // happen.
    require_variables(item.n_variables(), item.path);
    return convert::write_parquet_output(_csv_to_dataframe(item), target_for(item.path, output), writing);
}

fs::path write_mat_to_parquet(const MatFile& item, const std::optional<fs::path>& output,
                              const ParquetWriting& writing) {
    return convert::write_parquet_output(_mat_to_dataframe(item), target_for(item.path, output), writing);
}

fs::path write_hdf5_to_parquet(const ParquetDataFile& item, const std::optional<fs::path>& output,
                               const ParquetWriting& writing) {
    require_variables(item.n_variables(), item.path);
    return convert::write_parquet_output(_datafile_to_dataframe(item), target_for(item.path, output), writing);
}

fs::path write_raw_signal_to_parquet(const RawSignalFile& item, const std::optional<fs::path>& output,
                                     const std::optional<std::string>& signal_name, const ParquetWriting& writing) {
    return convert::write_parquet_output(_raw_signal_to_dataframe(item, signal_name), target_for(item.path, output),
                                         writing);
}

fs::path convert_csv_file_to_parquet(const fs::path& csv_file, const fs::path& destination, const CsvReading& reading,
                                     const ParquetWriting& writing, bool verbose, bool register_vectors,
                                     std::ostream& out) {
    convert::require_file(csv_file, "CSV file not found: ");
    // The source is checked before this call, so a missing file leaves no new folder behind. An
    // existing target is dealt with later, inside write_parquet_output, once the CSV file has been
    // read and its table built.
    const fs::path target = _resolve_parquet_destination(csv_file, destination);
    const CsvDataFile item = convert::read_csv_for_conversion(csv_file, reading, register_vectors);
    // The returned path can be ignored, because target already has a Parquet extension here and is
    // therefore written under that very name.
    convert::write_parquet_output(_csv_to_dataframe(item), target, writing);
    if (verbose)
        convert::print_csv_conversion(out, csv_file, "Destination Parquet file  : ", target, convert::csv_facts(item));
    return target;
}

fs::path convert_mat_file_to_parquet(const fs::path& mat_file, const fs::path& destination,
                                     const ParquetWriting& writing, bool verbose, bool register_vectors,
                                     std::ostream& out) {
    convert::require_file(mat_file, "MATLAB .mat file not found: ");
    // Case does not matter, so "RUN.MAT" passes. The test comes before the destination is
    // resolved, so a wrong file type creates no folder.
    if (lower_extension(mat_file) != ".mat")
        fail(ErrorKind::InvalidValue, "Expected a .mat file, got: " + path_text(mat_file));
    const fs::path target = _resolve_parquet_destination(mat_file, destination);
    const MatFile item = read_mat_file(mat_file, register_vectors);
    convert::write_parquet_output(_mat_to_dataframe(item), target, writing);
    // Reached only once the table is written. The figures describe item, not the table, which can
    // have fewer columns (variables left out) or more (a matrix split by column).
    if (verbose) {
        out << "Source MATLAB file        : " << path_text(mat_file) << '\n'
            << "Destination Parquet file  : " << path_text(target) << '\n'
            << "  format    : " << item.format << '\n'
            << "  variables : " << item.n_variables() << '\n'
            << "  names     : " << list_form(item.variable_names()) << '\n';
    }
    return target;
}

fs::path convert_hdf5_file_to_parquet(const fs::path& hdf5_file, const fs::path& destination, const ColumnList& columns,
                                      const ParquetWriting& writing, bool verbose, bool register_vectors,
                                      std::ostream& out) {
    convert::require_file(hdf5_file, "HDF5 file not found: ");
    const std::string ext = lower_extension(hdf5_file);
    if (ext != ".h5" && ext != ".hdf5")
        fail(ErrorKind::InvalidValue, "Expected an HDF5 file (.h5/.hdf5), got: " + path_text(hdf5_file));
    const fs::path target = _resolve_parquet_destination(hdf5_file, destination);
    const ParquetDataFile item = read_hdf5_file(hdf5_file, columns, std::nullopt, register_vectors);
    convert::write_parquet_output(_datafile_to_dataframe(item), target, writing);
    if (verbose) {
        out << "Source HDF5 file          : " << path_text(hdf5_file) << '\n'
            << "Destination Parquet file  : " << path_text(target) << '\n'
            << "  variables : " << item.n_variables() << '\n'
            << "  samples   : " << item.n_samples() << '\n'
            << "  names     : " << list_form(item.variable_names) << '\n';
    }
    return target;
}

fs::path convert_raw_signal_file_to_parquet(const fs::path& signal_file, const fs::path& destination, double fs,
                                            const RawSampleType& dtype, const std::optional<std::string>& signal_name,
                                            const ParquetWriting& writing, bool verbose, bool register_vectors,
                                            std::ostream& out) {
    convert::require_file(signal_file, "Raw signal file not found: ");
    // The double parameter fs does not get in the way of fs::path, because a name before :: is
    // looked up only among namespaces, types and templates. In the braces of the next statement
    // the plain fs is the number.
    const fs::path target = _resolve_parquet_destination(signal_file, destination);
    const RawSignalFile item = read_raw_signal_file(signal_file, {.fs = fs, .dtype = dtype}, register_vectors);
    convert::write_parquet_output(_raw_signal_to_dataframe(item, signal_name), target, writing);
    if (verbose) convert::print_raw_conversion(out, signal_file, "Destination Parquet file  : ", target, item);
    return target;
}

}  // namespace kaldex
