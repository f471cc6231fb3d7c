#pragma once
// The loop every folder conversion shares: convert each input to its planned output, perhaps on
// several threads, with the progress lines and the results in input order.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kaldex/convert.h"

namespace kaldex::convert {

/// What converting one input reports: the path written and the success line's detail, the text
/// between the parentheses of "  [{i}/{n}] {file} -> {output} ({detail})".
struct Converted {
    std::filesystem::path output;
    std::string detail;
    std::string output_name = {};  // shown instead of the output's file name when set
};

struct FolderOutcome {
    std::vector<std::filesystem::path> outputs;  // in input order
    std::size_t skipped = 0;
};

/// Runs convert on every input. Inputs that share a planned output run one after another in
/// input order, so the last one wins (or, without overwrite, the later ones fail) as on one
/// thread. A failure without run.skip_invalid stops the inputs after it from starting and goes
/// to the caller once the running ones end; with it, a SKIP line is printed instead. The lines
/// name an input by input_name when given, else by its file name.
FolderOutcome run_folder_conversion(const std::vector<std::filesystem::path>& inputs,
                                    const std::vector<std::filesystem::path>& planned_outputs,
                                    const std::function<Converted(const std::filesystem::path&)>& convert,
                                    const FolderRun& run,
                                    const std::function<std::string(const std::filesystem::path&)>& input_name = {});

/// The verbose lines around a folder conversion's loop.
struct FolderLines {
    std::string header;   // the lines before the loop, each ending in a line feed
    std::string written;  // "MATLAB": "Done. Wrote {n} MATLAB file(s) to {destination}"
    std::string skipped;  // "CSV": "Skipped {n} invalid CSV file(s)." when some were skipped
};

/// run_folder_conversion between lines.header and the closing lines (all only when run.verbose);
/// the outputs in input order.
std::vector<std::filesystem::path> run_folder_with_lines(
    const std::vector<std::filesystem::path>& inputs, const std::vector<std::filesystem::path>& planned_outputs,
    const std::function<Converted(const std::filesystem::path&)>& convert, const FolderRun& run,
    const std::filesystem::path& destination, const FolderLines& lines,
    const std::function<std::string(const std::filesystem::path&)>& input_name = {});

}  // namespace kaldex::convert
