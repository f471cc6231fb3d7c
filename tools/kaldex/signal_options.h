#pragma once
// The reading options that summary and channels share, and opening files with them.

#include <optional>
#include <set>
#include <string>

#include "options.h"
#include "signals/signal_file.h"

namespace kaldex::cli {

/// The value options that select how files are read.
const std::set<std::string>& reading_options();

/// Help lines describing reading_options().
const char* reading_options_help();

struct ReadingChoices {
    std::optional<double> fs;
    std::string dtype = "int16";
    tavrel::CsvReadOptions csv;
};

/// The reading choices of parsed arguments; usage errors for malformed values.
ReadingChoices reading_choices(const ParsedArgs& args);

/// Opens one file the way the application does, with these choices. Nothing is registered.
tavrel::LoadedSignal open_signal(const std::string& path, const ReadingChoices& choices);

}  // namespace kaldex::cli
