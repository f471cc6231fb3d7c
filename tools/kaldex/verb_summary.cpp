// kaldex summary: the header text that the application shows for each file.

#include <exception>
#include <ostream>

#include "json_output.h"
#include "progress.h"
#include "signal_options.h"
#include "verbs.h"

namespace kaldex::cli {

// Loads the given files one after another and prints each one's summary as text or as a JSON line.
// A file that fails is reported on err and the loop goes on, while the status stays 1 even if
// later files succeed. Usage errors are raised before the loop and pass to the caller.
int run_summary(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedArgs parsed = parse_args(args, reading_options(), {"help", "json"});
    if (parsed.flag("help")) {
        out << "usage: kaldex summary [options] FILE...\n\n"
               "Prints the header summary of each file, as the Signal File Header window shows it.\n\n"
               "options:\n"
            << reading_options_help() << JSON_HELP;
        return 0;
    }
    if (parsed.positional.empty()) throw UsageError("summary needs at least one FILE");
    const ReadingChoices choices = reading_choices(parsed);
    int status = 0;
    bool first = true;
    ProgressLine progress(parsed.positional.size(), err);
    for (std::size_t i = 0; i < parsed.positional.size(); ++i) {
        const std::string& path = parsed.positional[i];
        progress.show(i, path);
        try {
            const tavrel::LoadedSignal loaded = open_signal(path, choices);
            // The progress line goes to err, often the same terminal as out, so it is removed
            // before any result or error text.
            progress.clear();
            if (parsed.flag("json")) {
                out << json::summary_object(path, loaded) << '\n';
                continue;
            }
            // Separates text summaries with a blank line. If the first of three files fails, the
            // second prints without one and the third gets it.
            if (!first) out << '\n';
            first = false;
            out << loaded.summary;
        } catch (const std::exception& e) {
            progress.clear();
            err << "kaldex: " << path << ": " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}

}  // namespace kaldex::cli
