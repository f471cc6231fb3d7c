/*
 * Runs the convert and merge verbs for HDF5 output. Both read the writer settings from the parsed
 * options first, so that a wrong option ends the run before any file is written. Converting then
 * takes the sources one by one and picks the library call by folder or by file extension, while
 * merging hands one folder to a single call chosen by the pattern. Exceptions during the work are
 * printed with the name of the source or folder and become exit status 1.
 */
#include "hdf5_targets.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <ostream>

#include "conversion_options.h"
#include "kaldex/convert_hdf5.h"
#include "signal_options.h"
#include "signals/signal_file.h"

namespace kaldex::cli {

namespace {

namespace fs = std::filesystem;

// Settles the filter before the level, because whether a level is allowed, and what it defaults
// to, depends on the filter.
Hdf5Writing hdf5_writing(const ParsedArgs& parsed) {
    Hdf5Writing writing;
    writing.overwrite = !parsed.flag("no-overwrite");
    if (auto filter = parsed.value("compression")) {
        // "none" clears the filter, while a named filter starts with no level, leaving the code
        // below to fill it in.
        if (*filter == "none")
            writing.compression = Hdf5Compression::none();
        else if (*filter == "gzip" || *filter == "szip")
            writing.compression = {*filter, std::nullopt};
        else
            throw UsageError("option --compression takes gzip, szip or none for HDF5 files, got '" + *filter + "'");
    }
    if (auto level = parsed.value(HDF5_LEVEL_OPTION)) {
        int n = 0;
        const char* end = level->data() + level->size();
        // The whole text must be consumed: "6a" parses as 6 but stops at the letter and is
        // refused.
        const auto r = std::from_chars(level->data(), end, n);
        if (r.ec != std::errc() || r.ptr != end) throw UsageError("option --compression-level needs a whole number");
        // With "--compression none" there is no filter for the level to apply to, so the
        // combination is an error and not silently ignored.
        if (!writing.compression.compression) throw UsageError("--compression-level needs a filter");
        writing.compression.compression_opts = n;
    } else if (writing.compression.compression == "gzip") {
        // Applies when no level was given and the filter is gzip; szip keeps an empty level.
        writing.compression.compression_opts = 4;
    }
    return writing;
}

// Gives the last extension with its dot, in lower case: "RUN.MAT" becomes ".mat". It is also used
// on glob patterns. The cast to unsigned char is needed because tolower is undefined for negative
// values other than EOF.
std::string lower_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Holds the choices of one convert run. They are filled once and passed as const to the handling
// of each source, so no source can change them for the next.
struct Hdf5Conversion {
    ReadingChoices reading;
    Hdf5Writing writing;
    FolderRun run;
    std::optional<fs::path> output;
    std::optional<std::string> pattern;
    // Written without a dot, unlike the results of lower_extension.
    std::string extension = "sig";
    bool recursive = false;

    CsvReading csv() const {
        return {reading.csv.has_header, reading.csv.delimiter, std::nullopt, reading.csv.encoding};
    }
};

// A sampling rate decides first: with one, the folder is read as raw signals; otherwise a pattern
// ending in ".parquet" selects Parquet, and anything else is CSV.
bool convert_folder(const fs::path& source, const Hdf5Conversion& c) {
    std::size_t skipped = 0;
    // The run is copied because c is const and the counter belongs to this call. The pointer
    // refers to a local variable, so the copy must not outlive this function.
    FolderRun run = c.run;
    run.skipped = &skipped;
    // Without --output the results go into the source folder itself.
    const fs::path destination = c.output.value_or(source);
    if (c.reading.fs)
        convert_raw_signal_directory_to_hdf5(source, destination, *c.reading.fs, c.reading.dtype, c.extension,
                                             c.recursive, c.writing, run);
    else if (c.pattern && c.pattern->ends_with(".parquet"))
        convert_parquet_directory_to_hdf5(source, destination, *c.pattern, c.recursive, std::nullopt, c.writing, run);
    else
        convert_csv_directory_to_hdf5(source, destination, c.pattern.value_or("*.csv"), c.recursive, c.csv(), c.writing,
                                      run);
    // Skipped files raise no exception, so this result is what carries them into the exit status.
    return skipped == 0;
}

bool convert_source(const fs::path& source, const Hdf5Conversion& c) {
    // The error_code form makes a missing path count as "not a folder" instead of throwing.
    std::error_code ec;
    if (fs::is_directory(source, ec)) return convert_folder(source, c);
    const fs::path destination = c.output.value_or(source.parent_path());
    // A path that doesn't exist and has none of the extensions tested first goes to the CSV call,
    // so it isn't reported as an unsupported type.
    const std::string ext = lower_extension(source);
    std::ostream& out = *c.run.out;
    // The sampling rate is dereferenced here without a test; run_convert_hdf5 has already refused
    // a ".sig" source that lacks one.
    if (ext == ".sig")
        convert_raw_signal_file_to_hdf5(source, destination, *c.reading.fs, c.reading.dtype, std::nullopt, c.writing,
                                        c.run.verbose, false, out);
    else if (ext == ".mat")
        convert_mat_file_to_hdf5(source, destination, c.writing, c.run.verbose, false, out);
    else if (ext == ".parquet" || ext == ".pq")
        convert_parquet_file_to_hdf5(source, destination, std::nullopt, c.writing, c.run.verbose, false, out);
    else if (ext == ".csv" || !fs::exists(source, ec))
        convert_csv_file_to_hdf5(source, destination, c.csv(), c.writing, c.run.verbose, false, out);
    else
        throw std::runtime_error("cannot convert a '" + ext + "' file to HDF5 (CSV, MAT, Parquet and raw .sig only)");
    return true;
}

}  // namespace

int run_convert_hdf5(const ParsedArgs& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.positional.empty()) throw UsageError("convert needs at least one SOURCE");
    Hdf5Conversion c{reading_choices(parsed), hdf5_writing(parsed), FolderRun{}, parsed.value("output"),
                     parsed.value("pattern")};
    c.extension = parsed.value("extension").value_or(c.extension);
    c.recursive = parsed.flag("recursive");
    // Set after construction because it points at the caller's stream, which must stay alive for
    // the whole run.
    c.run = {parsed.flag("skip-invalid"), !parsed.flag("quiet"), jobs(parsed), &out};
    const std::string out_ext = c.output ? lower_extension(*c.output) : "";
    // One file can't be the destination of several sources, so "-o all.h5 a.csv b.csv" is refused.
    if (parsed.positional.size() > 1 && (out_ext == ".h5" || out_ext == ".hdf5"))
        throw UsageError("-o names one HDF5 file: give a folder for several SOURCEs");
    // Looks at the whole list before converting anything, so a missing rate for the last source
    // doesn't surface after the earlier ones have been written.
    for (const auto& source : parsed.positional)
        if (!c.reading.fs && lower_extension(source) == ".sig")
            throw UsageError("raw signal file " + source + " needs --fs HZ");
    int status = 0;
    for (const auto& source : parsed.positional) {
        try {
            if (!convert_source(source, c)) status = 1;
        } catch (const std::exception& e) {
            out << std::flush;
            err << "kaldex: " << source << ": " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}

int run_merge_hdf5(const ParsedArgs& parsed, std::ostream& out, std::ostream& err) {
    if (parsed.positional.size() != 1) throw UsageError("merge needs exactly one FOLDER");
    // Read outside the try block, so that a wrong option leaves as UsageError and isn't handled as
    // a failed merge.
    const Hdf5Writing writing = hdf5_writing(parsed);
    Hdf5Merging merging;
    merging.layout = parsed.value("layout").value_or("table");
    merging.add_source_columns = !parsed.flag("no-source-columns");
    const fs::path folder = parsed.positional.front();
    try {
        // Without -o this is the parent of the folder, which keeps the merged file out of the next
        // merge's input.
        const fs::path destination = merge_destination(parsed, folder);
        const std::string pattern = parsed.value("pattern").value_or("*.h5");
        // The comparison ignores case, so "*.MAT" selects the MAT merge as well.
        if (lower_extension(pattern) == ".mat")
            merge_mat_directory_to_hdf5(folder, destination, pattern, parsed.flag("recursive"), merging, writing,
                                        !parsed.flag("quiet"), out);
        else
            merge_hdf5_directory_to_hdf5(folder, destination, pattern, parsed.flag("recursive"), merging, writing,
                                         !parsed.flag("quiet"), out);
    } catch (const std::exception& e) {
        out << std::flush;
        err << "kaldex: " << folder.string() << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kaldex::cli
