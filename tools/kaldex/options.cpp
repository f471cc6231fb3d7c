/*
 * Sorts a verb's arguments into valued options, flags and positionals by looking each name up in
 * two sets the caller supplies, and reads real numbers strictly. Mistakes are thrown as
 * UsageError, so callers get either a complete result or none.
 */
#include "options.h"

#include <charconv>
#include <cmath>

namespace kaldex::cli {

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

ParsedArgs parse_args(const std::vector<std::string>& args, const std::set<std::string>& value_options,
                      const std::set<std::string>& flag_options) {
    ParsedArgs parsed;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and single-dash words count as positional here; after a bare "--" everything
        // does, even words that look like options.
        if (options_done || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        const auto eq = arg.find('=');
        // For "--fs=250" eq is 4, so substr(2, 2) gives "fs".
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        if (flag_options.count(name)) {
            if (eq != std::string::npos) throw UsageError("option --" + name + " takes no value");
            parsed.flags.insert(name);
        } else if (value_options.count(name)) {
            if (eq != std::string::npos) {
                parsed.values[name] = arg.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value whatever it looks like, and ++i keeps
                // the loop from reading it again. A repeated option keeps its last value.
                parsed.values[name] = args[++i];
            } else {
                throw UsageError("option --" + name + " needs a value");
            }
        } else {
            throw UsageError("unknown option --" + name);
        }
    }
    return parsed;
}

double parse_real(const std::string& option, const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "250Hz" stops at the H and is refused. from_chars also
    // accepts "inf" and "nan", which the isfinite test turns away.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        throw UsageError("option --" + option + " needs a number, got '" + text + "'");
    return value;
}

}  // namespace kaldex::cli
