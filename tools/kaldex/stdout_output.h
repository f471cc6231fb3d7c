#pragma once
// "-o -": a conversion or merge whose one output goes to standard output. The formats are
// binary and their writers need a file they can seek in, so the output is written as usual,
// through the output helper, into a private temporary folder, and copied to standard output
// only once it is complete: a failed run writes nothing there. The progress lines go to
// standard error instead, and a terminal never gets the bytes.

#include <iosfwd>
#include <string>
#include <vector>

namespace kaldex::cli {

using VerbRun = int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&);

/// Whether the arguments name standard output as the destination (-o -, --output -, --output=-).
bool writes_to_stdout(const std::vector<std::string>& args);

/// Runs the verb with its destination in a temporary folder and copies the one file it wrote to
/// standard output; returns the exit status. A run with several outputs (convert of several
/// SOURCEs, or of a folder) is a usage mistake, found once they are written, and sends nothing.
int run_to_stdout(const std::string& verb, VerbRun run, std::vector<std::string> args, std::ostream& err);

}  // namespace kaldex::cli
