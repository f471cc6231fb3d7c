// tavrel-dsp: DFT windows and segment analyses for scripts.
//   tavrel-dsp window KIND L
//   tavrel-dsp analyze --mode magnitude|phase|periodogram|autocorrelation|autocovariance --n N [--window KIND]

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/fft.h"
#include "dsp/segment_analysis.h"
#include "dsp/windows.h"
#include "dsp/windows_class.h"

namespace {

// Goes to standard output for help or an empty command line, and to standard error after a
// UsageError.
constexpr std::string_view USAGE =
    "usage: tavrel-dsp window KIND L\n"
    "       tavrel-dsp analyze --mode magnitude|phase|periodogram|autocorrelation|autocovariance\n"
    "                          --n N [--window KIND]\n"
    "window prints the L values of the window, one per line. analyze reads samples (one per\n"
    "line) from standard input, tapers the first N with the window (rectangular by default) and\n"
    "prints bins or lags and values in two tab-separated columns; N becomes the nearest window\n"
    "length of 4 ... 65536, as in the time-frequency view.\n";

// Marks mistakes in the command line, which main answers with the usage text and exit code 2;
// other exceptions give exit code 1 without it.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Without a format or precision, to_chars writes the fewest digits that read back as the same
// double, so 0.1 stays "0.1". The longest such text is 24 characters, which fits the buffer. No
// terminator is written, hence the string is built from the end pointer.
std::string shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, result.ptr};
}

std::int64_t parse_integer(std::string_view text, std::string_view what) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: the error code catches empty text and overflow, while the end pointer
    // catches trailing characters, as in "12x", where 12 alone parses well.
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
        throw UsageError(std::string(what) + " must be an integer, got '" + std::string(text) + "'");
    }
    return value;
}

// Returns the same view it was given, so the result lives only as long as the argument text behind
// it.
std::string_view window_kind(std::string_view kind) {
    if (!dsp::is_window_kind(kind)) {
        std::string known;
        for (const auto& type : dsp::WINDOW_TYPES) known += (known.empty() ? "'" : ", '") + std::string(type.key) + "'";
        throw UsageError("unknown window kind '" + std::string(kind) + "'; known kinds: [" + known + "]");
    }
    return kind;
}

int print_window(const std::vector<std::string_view>& args) {
    if (args.size() != 2) throw UsageError("window takes KIND and L");
    const std::string_view kind = window_kind(args[0]);
    const std::int64_t length = parse_integer(args[1], "L");
    // Checked here because build_window would turn a length below 1 into a single value instead of
    // reporting it.
    if (length < 1 || length > dsp::MAX_WINDOW_LENGTH) {
        throw UsageError("L must be between 1 and " + std::to_string(dsp::MAX_WINDOW_LENGTH));
    }
    std::string out;
    for (double v : dsp::build_window(kind, length)) out += shortest(v) + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// Reads up to `limit` samples, one per line; blank lines are skipped.
std::vector<double> read_samples(std::size_t limit) {
    std::vector<double> samples;
    std::string line;
    std::size_t line_number = 0;
    // The count is tested before getline, so no further line is consumed once the limit is
    // reached.
    while (samples.size() < limit && std::getline(std::cin, line)) {
        // Blank lines are counted too, so the number in an error message matches the line in the
        // input.
        ++line_number;
        // Trimming "\r" as well lets input with Windows line endings parse.
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(" \t\r");
        std::string_view text(line.data() + first, last - first + 1);
        if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);  // from_chars refuses a plus sign
        double value = 0.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole trimmed text must be one number, so "1.5 2" is refused. This is a plain
        // runtime_error: bad data ends with exit code 1 and no usage text.
        if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
            throw std::runtime_error("line " + std::to_string(line_number) + " is not a number: '" + std::string(text) +
                                     "'");
        }
        samples.push_back(value);
    }
    return samples;
}

// The optionals tell a missing option from a given one; the kind has a default and needs no such
// mark.
struct AnalyzeOptions {
    std::optional<dsp::AnalysisMode> mode;
    std::optional<std::int64_t> n;
    std::string_view kind = dsp::DEFAULT_WINDOW_KIND;
};

// Arguments are read in name and value pairs, in any order; when an option is repeated, the last
// value wins.
AnalyzeOptions parse_analyze_options(const std::vector<std::string_view>& args) {
    AnalyzeOptions options;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        // Must come before args[i + 1] is read, as an odd count leaves the last option without a
        // value.
        if (i + 1 >= args.size()) throw UsageError("option " + std::string(args[i]) + " needs a value");
        const std::string_view value = args[i + 1];
        if (args[i] == "--mode") {
            options.mode = dsp::analysis_mode_from_name(value);
            if (!options.mode) throw UsageError("unknown mode '" + std::string(value) + "'");
        } else if (args[i] == "--n") {
            options.n = parse_integer(value, "N");
        } else if (args[i] == "--window") {
            options.kind = window_kind(value);
        } else {
            throw UsageError("unknown option '" + std::string(args[i]) + "'");
        }
    }
    if (!options.mode || !options.n) throw UsageError("analyze needs --mode and --n");
    return options;
}

int analyze(const std::vector<std::string_view>& args) {
    const AnalyzeOptions options = parse_analyze_options(args);
    // Any integer is accepted and moved to an allowed length: 100 becomes 128, and 96, halfway
    // between 64 and 128, becomes 64.
    const std::size_t window_length = dsp::nearest_fft_length(*options.n);
    const std::vector<double> segment = read_samples(window_length);
    if (segment.empty()) throw std::runtime_error("no samples on standard input");
    // The engine is sized from the window length, not from the samples read, so short input keeps
    // the requested bin spacing. The lag modes double it: N = 1024 needs an engine of 2048.
    const dsp::FftLookupTable engine(
        static_cast<std::int64_t>(dsp::analysis_engine_length(*options.mode, window_length)));
    dsp::DftWindowCache cache;
    cache.set_kind(options.kind);
    // The taper is built for the samples actually read, because analyze_segment throws when the
    // two lengths differ. With 300 samples and N = 1024 it has 300 values.
    const auto trace =
        dsp::analyze_segment(engine, *options.mode, segment, cache.samples(static_cast<std::int64_t>(segment.size())));
    // In the phase mode only the phase column is printed and the magnitudes are dropped. The
    // reference points into trace, so nothing is copied.
    const std::vector<double>& values =
        *options.mode == dsp::AnalysisMode::magnitude_phase ? trace.phase : trace.values;
    std::string out;
    for (std::size_t k = 0; k < trace.axis.size(); ++k)
        out += shortest(trace.axis[k]) + '\t' + shortest(values[k]) + '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        if (args.empty() || args[0] == "--help" || args[0] == "-h") {
            std::cout << USAGE;
            // An empty command line prints the same text as --help but returns 2, so a script can
            // tell it from a request for help.
            return args.empty() ? 2 : 0;
        }
        const std::vector<std::string_view> rest(args.begin() + 1, args.end());
        if (args[0] == "window") return print_window(rest);
        if (args[0] == "analyze") return analyze(rest);
        throw UsageError("unknown command '" + std::string(args[0]) + "'");
    } catch (const UsageError& error) {
        std::cerr << "tavrel-dsp: " << error.what() << "\n" << USAGE;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "tavrel-dsp: " << error.what() << "\n";
        return 1;
    }
}
