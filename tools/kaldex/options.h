#pragma once
// A small command-line parser: "--name value", "--name=value", flags, and positional arguments.

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kaldex::cli {

/// A mistake in how the tool was called (exit status 2).
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ParsedArgs {
    std::map<std::string, std::string> values;  // options that take a value
    std::set<std::string> flags;                // options without a value
    std::vector<std::string> positional;

    std::optional<std::string> value(const std::string& name) const;
    bool flag(const std::string& name) const { return flags.count(name) != 0; }
};

/// Parses args against the options that take a value and the flags a verb knows.
ParsedArgs parse_args(const std::vector<std::string>& args, const std::set<std::string>& value_options,
                      const std::set<std::string>& flag_options);

/// A real given on the command line; fails with a usage error otherwise.
double parse_real(const std::string& option, const std::string& text);

}  // namespace kaldex::cli
