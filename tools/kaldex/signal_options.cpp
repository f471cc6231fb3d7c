/*
 * Turns the reading options of a command line into a ReadingChoices and opens files with it. A
 * verb passes reading_options() to its parser, hands the result to reading_choices(), and then
 * uses the same choices for each file. Options left out keep the defaults of ReadingChoices.
 */
#include "signal_options.h"

namespace kaldex::cli {

const std::set<std::string>& reading_options() {
    // Built on the first call and shared by reference afterwards; a verb with more options copies
    // the set and adds to the copy.
    static const std::set<std::string> names = {"fs", "dtype", "delimiter", "header", "encoding"};
    return names;
}

const char* reading_options_help() {
    return "  --fs HZ                  sampling frequency of raw .sig files\n"
           "  --dtype int16|float32    sample type of raw .sig files (default int16)\n"
           "  --delimiter D            CSV field separator, or auto (default)\n"
           "  --header auto|on|off     whether a CSV file's first row is its header (default auto)\n"
           "  --encoding NAME          text encoding of CSV files (default utf-8)\n";
}

ReadingChoices reading_choices(const ParsedArgs& args) {
    ReadingChoices choices;
    if (auto fs = args.value("fs")) choices.fs = parse_real("fs", *fs);
    if (auto dtype = args.value("dtype")) choices.dtype = *dtype;
    if (auto delimiter = args.value("delimiter")) {
        if (delimiter->empty()) throw UsageError("option --delimiter needs a separator or auto");
        // A backslash and a t typed in the shell arrive as two characters and become one tab here;
        // other values, "auto" included, pass unchanged.
        choices.csv.delimiter = *delimiter == "\\t" ? "\t" : *delimiter;
    }
    // "auto" sets nothing, exactly as if the option were absent.
    if (auto header = args.value("header")) {
        if (*header == "on")
            choices.csv.has_header = true;
        else if (*header == "off")
            choices.csv.has_header = false;
        else if (*header != "auto")
            throw UsageError("option --header takes auto, on or off, got '" + *header + "'");
    }
    if (auto encoding = args.value("encoding")) choices.csv.encoding = *encoding;
    return choices;
}

tavrel::LoadedSignal open_signal(const std::string& path, const ReadingChoices& choices) {
    return tavrel::read_signal_file(
        path, {.fs = choices.fs, .dtype = choices.dtype, .register_vectors = false, .csv = choices.csv});
}

}  // namespace kaldex::cli
