// kaldex convert --to mat: CSV tables and raw signals, files or whole folders, written as MAT files.

#include <exception>
#include <filesystem>
#include <ostream>

#include "conversion_options.h"
#include "hdf5_targets.h"
#include "parquet_verbs.h"
#include "signal_options.h"
#include "signals/signal_file.h"
#include "verbs.h"

namespace kaldex::cli {

namespace {

namespace fs = std::filesystem;

// Ends with the "options:" heading because run_convert prints the shared option lines right after
// it, followed by FOLDER_HELP.
constexpr const char* HELP =
    "usage: kaldex convert --to mat|parquet|h5 SOURCE... [-o DEST] [--no-overwrite] [--quiet] [options]\n\n"
    "Converts each SOURCE, a file or a folder, and prints the progress lines on standard output.\n"
    "A .csv file is read as a CSV table, a .sig file as a raw signal (it needs --fs). A folder\n"
    "converts its CSV files (those matching --pattern, default *.csv), or, when --fs is given, its\n"
    "raw signal files (those with --extension, default sig), each to {stem}.mat directly in DEST.\n"
    "DEST is a .mat file (one SOURCE file only) or a folder; without it, each file's output goes\n"
    "beside it and a folder's outputs into that folder.\n\n"
    "--to parquet also converts .mat files (a column per array, matrices split into name_0 ...)\n"
    "and .h5/.hdf5 tables; a folder's MAT or HDF5 files when --pattern names them (*.mat, *.h5).\n\n"
    "options:\n";

constexpr const char* FOLDER_HELP =
    "  --extension EXT          the extension of the raw signal files of a folder (default sig)\n"
    "  --keep-tree              MAT folders to Parquet: keep each output's place below the folder\n"
    "  --skip-invalid           report a folder's unreadable files and go on with the others\n"
    "  --jobs N                 files of a folder converted at once (default: every core)\n"
    "  --help                   show this text\n";

// Separate from FOLDER_HELP because the HDF5 lines are printed between the two.
constexpr const char* EXIT_HELP =
    "\nExit status: 0 when every file was converted, 1 when a file failed (or was skipped), 2 for a\n"
    "usage mistake.\n";

// The choices shared by all SOURCEs of a run to MAT. Here pattern can carry its default from the
// start, since a folder is read either as raw signals or as CSV tables and --fs alone decides
// which.
struct Conversion {
    ReadingChoices reading;
    MatWriting writing;
    FolderRun run;
    std::optional<fs::path> output;
    std::string pattern = "*.csv";
    std::string extension = "sig";
    bool recursive = false;

    CsvReading csv() const {
        // Filled by position, so the order must match the one CsvReading expects.
        return {reading.csv.has_header, reading.csv.delimiter, std::nullopt, reading.csv.encoding};
    }
};

/// Converts one SOURCE; returns whether every file of it was converted.
bool convert_source(const fs::path& source, const Conversion& c) {
    std::error_code ec;
    // A missing path makes this false rather than throwing, and is then dealt with by the
    // single-file branches below.
    if (fs::is_directory(source, ec)) {
        std::size_t skipped = 0;
        // Copied so that the pointer to this call's counter never enters the shared c, where it
        // would dangle after the return.
        FolderRun run = c.run;
        run.skipped = &skipped;
        const fs::path destination = c.output.value_or(source);
        // With --fs the folder's files are chosen by extension and pattern is ignored; without it,
        // pattern counts and extension is ignored.
        if (c.reading.fs)
            convert_raw_signal_directory_to_mat(source, destination, *c.reading.fs, c.reading.dtype, c.extension,
                                                c.recursive, c.writing, run);
        else
            convert_csv_directory_to_mat(source, destination, c.pattern, c.recursive, c.csv(), c.writing, run);
        // One skipped file is enough to report the folder as not fully converted, although its
        // other files were written.
        return skipped == 0;
    }
    // The folder the source lies in: data/a.csv gives data, and a bare file name gives an empty
    // path.
    const fs::path destination = c.output.value_or(source.parent_path());
    const std::string ext = tavrel::signal_extension(source);
    // run_convert has already refused .sig SOURCEs without --fs, so the optional holds a value
    // here.
    if (ext == ".sig")
        convert_raw_signal_file_to_mat(source, destination, *c.reading.fs, c.reading.dtype, std::nullopt, c.writing,
                                       c.run.verbose, false, *c.run.out);
    else if (ext == ".csv" || !fs::exists(source, ec))  // a missing path gets the reader's message
        convert_csv_file_to_mat(source, destination, c.csv(), c.writing, c.run.verbose, false, *c.run.out);
    else
        throw std::runtime_error("cannot convert a '" + ext + "' file to MAT (CSV tables and raw .sig signals only)");
    // A single file has no skipped state: its converter either returns, which counts as success,
    // or throws.
    return true;
}

}  // namespace

// Parses once for all three targets, then hands the parsed arguments to the HDF5 or Parquet code
// when --to names them and otherwise carries on with MAT. Mistakes in the arguments are thrown
// before convert_each starts, so they leave no partial output.
int run_convert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A copy, since reading_options() returns a shared set that the other verbs use as well.
    std::set<std::string> values = reading_options();
    values.insert({"extension", "jobs", HDF5_LEVEL_OPTION});
    // The accepted names cover every target, which is why --keep-tree is let through here although
    // the MAT path does not read it.
    const ParsedArgs parsed =
        parse_conversion_args(args, conversion_value_options(values), conversion_flags({"skip-invalid", "keep-tree"}));
    if (parsed.flag("help")) {
        out << HELP << conversion_options_help() << reading_options_help() << FOLDER_HELP << HDF5_CONVERT_HELP << EXIT_HELP;
        return 0;
    }
    // The other targets branch off before the MAT checks below, so each of them has to check its
    // own SOURCEs.
    if (parsed.value("to") == "h5") return run_convert_hdf5(parsed, out, err);
    if (parquet_target(parsed)) return convert_to_parquet(parsed, out, err);
    // Returns the usage status directly rather than throwing, so main adds no message of its own.
    if (!mat_target(parsed, "convert", err)) return 2;
    if (parsed.positional.empty()) throw UsageError("convert needs at least one SOURCE");
    // Only the first four members are given here; the rest start from their defaults, which the
    // value_or calls below fall back on.
    Conversion c{reading_choices(parsed), mat_writing(parsed), FolderRun{}, parsed.value("output")};
    c.pattern = parsed.value("pattern").value_or(c.pattern);
    c.extension = parsed.value("extension").value_or(c.extension);
    c.recursive = parsed.flag("recursive");
    // Positional again: skipping, verbosity as the opposite of --quiet, the number of jobs, and
    // the stream for progress lines. The skipped counter is added per folder in convert_source.
    c.run = {parsed.flag("skip-invalid"), !parsed.flag("quiet"), jobs(parsed), &out};
    // With "a.csv b.csv -o out.mat" both tables would be written to the same file. A single SOURCE
    // may name a .mat file.
    if (c.output && parsed.positional.size() > 1 && tavrel::signal_extension(*c.output) == ".mat")
        throw UsageError("-o names one .mat file: give a folder for several SOURCEs");
    // Looks at every SOURCE before any is converted, so a forgotten --fs does not surface halfway
    // through a long run.
    for (const auto& source : parsed.positional)
        if (!c.reading.fs && tavrel::signal_extension(source) == ".sig")
            throw UsageError("raw signal file " + source + " needs --fs HZ");
    // The lambda adapts convert_source to the plain string argument convert_each passes and refers
    // to c, which stays in scope until the call returns.
    return convert_each(
        parsed.positional, [&](const std::string& source) { return convert_source(source, c); }, out, err);
}

}  // namespace kaldex::cli
