#pragma once
// The options that convert and merge share: the target format, the destination, overwriting,
// quiet runs, compression and parallel jobs.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kaldex/convert.h"
#include "options.h"

namespace kaldex::cli {

/// The value options and flags common to convert and merge (added to a verb's own).
std::set<std::string> conversion_value_options(std::set<std::string> own);
std::set<std::string> conversion_flags(std::set<std::string> own);

/// Help lines describing the common options.
const char* conversion_options_help();

/// parse_args with "-o DEST" taken as "--output DEST".
ParsedArgs parse_conversion_args(std::vector<std::string> args, const std::set<std::string>& value_options,
                                 const std::set<std::string>& flag_options);

/// Whether --to is "mat". For "parquet" and "h5", not written yet, a note goes to err and the
/// result is false (exit status 2); a missing or unknown target is a usage error.
bool mat_target(const ParsedArgs& args, const std::string& verb, std::ostream& err);

/// --no-overwrite and --compression zlib|none.
MatWriting mat_writing(const ParsedArgs& args);

/// --jobs N (default: every core).
std::size_t jobs(const ParsedArgs& args);

/// Runs convert on every SOURCE, printing a failure as "kaldex: {source}: {message}" and going on;
/// the exit status: 1 when a SOURCE failed or convert returned false for it, else 0.
int convert_each(const std::vector<std::string>& sources, const std::function<bool(const std::string&)>& convert,
                 std::ostream& out, std::ostream& err);

/// A merge's destination: -o, else the folder that holds FOLDER (so that a second merge does not
/// take the first one's output for one more input).
std::filesystem::path merge_destination(const ParsedArgs& args, const std::filesystem::path& folder);

}  // namespace kaldex::cli
