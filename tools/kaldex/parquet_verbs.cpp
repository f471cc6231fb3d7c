// kaldex convert --to parquet: CSV tables, MAT files, HDF5 tables and raw signals, files or whole
// folders, written as Parquet tables; kaldex merge --to parquet: a folder's Parquet files as one.
#include "parquet_verbs.h"

#include <exception>
#include <filesystem>
#include <ostream>

#include "conversion_options.h"
#include "kaldex/parquet_convert.h"
#include "signal_options.h"
#include "signals/signal_file.h"

namespace kaldex::cli {

namespace {

namespace fs = std::filesystem;

// Starts from the defaults of ParquetWriting and changes only what the command line names; convert
// and merge both build their writing choices here.
ParquetWriting parquet_writing(const ParsedArgs& args) {
    ParquetWriting writing;
    writing.overwrite = !args.flag("no-overwrite");
    if (auto compression = args.value("compression")) {
        // "none" empties the optional, which differs from leaving the option out: that keeps the
        // default of ParquetWriting. Other names are passed on as typed.
        if (*compression == "none")
            writing.compression.reset();
        else
            writing.compression = *compression;
    }
    return writing;
}

// What all SOURCEs of one run share, filled once in convert_to_parquet and only read afterwards.
// pattern stays empty unless --pattern was given, so that convert_folder can tell a chosen pattern
// from the CSV default.
struct Conversion {
    ReadingChoices reading;
    ParquetWriting writing;
    FolderRun run;
    std::optional<fs::path> output;
    std::optional<std::string> pattern = {};
    std::string extension = "sig";
    bool recursive = false;
    bool keep_tree = false;

    CsvReading csv() const {
        // The values are given by position, so their order has to follow the one CsvReading takes
        // them in.
        return {reading.csv.has_header, reading.csv.delimiter, std::nullopt, reading.csv.encoding};
    }
};

/// A folder: raw signals with --fs, else MAT or HDF5 files when --pattern names them, else CSV tables.
void convert_folder(const fs::path& source, const Conversion& c, FolderRun run) {
    // Without an output, the Parquet files go into the source folder itself.
    const fs::path destination = c.output.value_or(source);
    const std::string ext = tavrel::signal_extension(c.pattern.value_or(""));
    // --fs is tested first and wins: the folder is then read as raw signals chosen by --extension,
    // and --pattern plays no part. Otherwise the extension of the pattern picks the reader, so
    // "*.mat" selects MAT files and "*.csv" falls through to the last branch.
    if (c.reading.fs)
        convert_raw_signal_directory_to_parquet(source, destination, *c.reading.fs, c.reading.dtype, c.extension,
                                                c.recursive, c.writing, run);
    else if (ext == ".mat")
        convert_mat_directory_to_parquet(source, destination, *c.pattern, c.recursive, c.keep_tree, c.writing, run);
    else if (ext == ".h5" || ext == ".hdf5")
        convert_hdf5_directory_to_parquet(source, destination, *c.pattern, c.recursive, std::nullopt, c.writing, run);
    else
        convert_csv_directory_to_parquet(source, destination, c.pattern.value_or("*.csv"), c.recursive, c.csv(),
                                         c.writing, run);
}

/// Converts one SOURCE; returns whether every file of it was converted.
bool convert_source(const fs::path& source, const Conversion& c) {
    std::error_code ec;
    // With the error code, a path that does not exist is simply not a folder instead of an
    // exception, and goes on to the single-file branches.
    if (fs::is_directory(source, ec)) {
        std::size_t skipped = 0;
        // A copy, because skipped must point at this folder's own counter, which lives only until
        // the return; the shared c stays untouched for the next SOURCE.
        FolderRun run = c.run;
        run.skipped = &skipped;
        convert_folder(source, c, run);
        return skipped == 0;
    }
    // Beside the source: data/a.csv gives data, while a bare a.csv gives an empty path.
    const fs::path destination = c.output.value_or(source.parent_path());
    const std::string ext = tavrel::signal_extension(source);
    std::ostream& out = *c.run.out;
    const bool verbose = c.run.verbose;
    // fs can be dereferenced here because convert_to_parquet refuses a .sig SOURCE without --fs
    // before the first conversion starts.
    if (ext == ".sig")
        convert_raw_signal_file_to_parquet(source, destination, *c.reading.fs, c.reading.dtype, std::nullopt, c.writing,
                                           verbose, false, out);
    else if (ext == ".mat")
        convert_mat_file_to_parquet(source, destination, c.writing, verbose, false, out);
    else if (ext == ".h5" || ext == ".hdf5")
        convert_hdf5_file_to_parquet(source, destination, std::nullopt, c.writing, verbose, false, out);
    else if (ext == ".csv" || !fs::exists(source, ec))  // a missing path gets the reader's message
        convert_csv_file_to_parquet(source, destination, c.csv(), c.writing, verbose, false, out);
    else
        throw std::runtime_error("cannot convert a '" + ext + "' file to Parquet (CSV, MAT, HDF5 and .sig files only)");
    return true;
}

}  // namespace

bool parquet_target(const ParsedArgs& args) {
    return args.value("to") == "parquet";
}

// Gathers all choices into one Conversion, checks them against the whole list of SOURCEs, and only
// then lets convert_each call convert_source. A mistake about the last SOURCE is therefore found
// before the first one is written.
int convert_to_parquet(const ParsedArgs& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.positional.empty()) throw UsageError("convert needs at least one SOURCE");
    // The initializer stops at output; pattern, extension, recursive and keep_tree begin with
    // their member defaults and are set below.
    Conversion c{reading_choices(parsed), parquet_writing(parsed), FolderRun{}, parsed.value("output")};
    c.pattern = parsed.value("pattern");
    // Falls back to the member's own default, so "sig" is written in one place.
    c.extension = parsed.value("extension").value_or(c.extension);
    c.recursive = parsed.flag("recursive");
    c.keep_tree = parsed.flag("keep-tree");
    // --quiet is inverted into the verbose member. The skipped counter is left out here, since
    // convert_source supplies one per folder.
    c.run = {parsed.flag("skip-invalid"), !parsed.flag("quiet"), jobs(parsed), &out};
    // With "a.csv b.csv -o all.parquet" both conversions would aim at the same file.
    if (c.output && parsed.positional.size() > 1 && is_parquet_path(*c.output))
        throw UsageError("-o names one Parquet file: give a folder for several SOURCEs");
    for (const auto& source : parsed.positional)
        if (!c.reading.fs && tavrel::signal_extension(source) == ".sig")
            throw UsageError("raw signal file " + source + " needs --fs HZ");
    return convert_each(
        parsed.positional, [&](const std::string& source) { return convert_source(source, c); }, out, err);
}

// The argument checks stand before the try, so their UsageErrors leave this function and become
// status 2 in main. Exceptions from the merge call are caught here, reported with the folder's
// name and returned as status 1.
int merge_to_parquet(const ParsedArgs& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.positional.size() != 1) throw UsageError("merge needs exactly one FOLDER");
    if (parsed.value("layout")) throw UsageError("--layout does not apply to --to parquet");
    const ParquetWriting writing = parquet_writing(parsed);
    const fs::path folder = parsed.positional.front();
    try {
        merge_parquet_directory_to_parquet(folder, merge_destination(parsed, folder),
                                           parsed.value("pattern").value_or("*.parquet"), parsed.flag("recursive"),
                                           std::nullopt, !parsed.flag("no-source-columns"), writing,
                                           !parsed.flag("quiet"), out);
    } catch (const std::exception& e) {
        // Pushes out the buffered progress lines first, so that the error message appears after
        // them when both streams share a terminal.
        out << std::flush;
        err << "kaldex: " << folder.string() << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kaldex::cli
