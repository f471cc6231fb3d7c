// kaldex merge --to mat FOLDER: every MAT file of a folder merged into one, a struct per file.

#include <exception>
#include <filesystem>
#include <ostream>

#include "conversion_options.h"
#include "hdf5_targets.h"
#include "parquet_verbs.h"
#include "verbs.h"

namespace kaldex::cli {

namespace {

namespace fs = std::filesystem;

// Turns one merge command into a call of the merge routine for its target format. After parsing,
// help is answered first, then h5 and parquet are handed over whole, and what remains must pass as
// a MAT merge. Usage errors thrown here leave run_merge uncaught, so its caller has to handle
// them; only failures of the MAT merge itself are reported here as status 1.
constexpr const char* HELP =
    "usage: kaldex merge --to mat|parquet|h5 FOLDER [-o DEST] [--layout table|nested]\n"
    "                    [--no-source-columns] [--no-overwrite] [--quiet] [options]\n\n"
    "Merges the files of FOLDER into one file and prints the progress lines on standard output.\n"
    "--to mat merges the folder's MAT files (--pattern, default *.mat) into one struct per file,\n"
    "named after the file (a, a_2, a_3 ... for equal names), with n_files, file_names and\n"
    "source_paths. DEST is a .mat file or a folder, which then gets all_files_{folder}_mat.mat;\n"
    "without it the output goes into the folder that holds FOLDER, so a second merge does not\n"
    "take the first one's output for one more source.\n"
    "--layout and --no-source-columns shape HDF5 and Parquet merges; they do not apply to MAT.\n\n"
    "--to parquet stacks the folder's Parquet files (--pattern, default *.parquet) by rows into\n"
    "all_files_{folder}_parquet.parquet, with source_name and source_path columns first.\n\n"
    "options:\n";

constexpr const char* MERGE_HELP =
    "  --layout table|nested    HDF5 and Parquet merges only\n"
    "  --no-source-columns      HDF5 and Parquet merges only\n"
    "  --help                   show this text\n";

constexpr const char* EXIT_HELP =
    "\nExit status: 0 when merged, 1 when a file failed (nothing is written then), 2 for a usage\n"
    "mistake.\n";

}  // namespace

int run_merge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedArgs parsed = parse_conversion_args(args, conversion_value_options({"layout", HDF5_LEVEL_OPTION}),
                                                    conversion_flags({"no-source-columns"}));
    if (parsed.flag("help")) {
        out << HELP << conversion_options_help() << MERGE_HELP << HDF5_MERGE_HELP << EXIT_HELP;
        return 0;
    }
    // A missing --to compares unequal to "h5" and falls through to the checks below.
    if (parsed.value("to") == "h5") return run_merge_hdf5(parsed, out, err);
    if (parquet_target(parsed)) return merge_to_parquet(parsed, out, err);
    // Receives err and the verb's name for its message, so a refused target only needs the status
    // here.
    if (!mat_target(parsed, "merge", err)) return 2;
    if (parsed.positional.size() != 1) throw UsageError("merge needs exactly one FOLDER");
    // Checked after the h5 and parquet branches, so it affects MAT merges only. Presence alone
    // counts: even --layout table, whatever its value, is refused.
    if (parsed.value("layout") || parsed.flag("no-source-columns"))
        throw UsageError("--layout and --no-source-columns do not apply to --to mat");
    const MatWriting writing = mat_writing(parsed);
    const fs::path folder = parsed.positional.front();
    // Option and argument checks stay above this try; inside it, a UsageError derived from
    // std::exception would end as status 1 instead of reaching the caller.
    try {
        merge_mat_directory_to_mat(folder, merge_destination(parsed, folder), parsed.value("pattern").value_or("*.mat"),
                                   parsed.flag("recursive"), writing, !parsed.flag("quiet"), out);
    } catch (const std::exception& e) {
        // Pushes out buffered progress lines first, so they come before the error when both
        // streams share a terminal.
        out << std::flush;
        err << "kaldex: " << folder.string() << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kaldex::cli
