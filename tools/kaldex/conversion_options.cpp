/*
 * Turns the command-line options shared by the conversion verbs into writer settings, a job count
 * and a destination. A verb first adds the common names to its own option sets, then parses with
 * those sets, and the remaining helpers read the resulting ParsedArgs. Unusable option values
 * leave as UsageError, whereas an exception from converting one source is caught in the loop over
 * sources and shows up as exit status 1.
 */
#include "conversion_options.h"

#include <charconv>
#include <exception>
#include <ostream>

#include "kaldex/task_runner.h"

namespace kaldex::cli {

// The verb's set comes in by value and is extended as a copy. Names are stored without their
// dashes, and a name present in both sets is kept once.
std::set<std::string> conversion_value_options(std::set<std::string> own) {
    own.insert({"to", "output", "compression", "pattern"});
    return own;
}

std::set<std::string> conversion_flags(std::set<std::string> own) {
    own.insert({"help", "no-overwrite", "quiet", "recursive"});
    return own;
}

const char* conversion_options_help() {
    return "  --to mat|parquet|h5      the format written (required)\n"
           "  -o, --output DEST        a file of the target format, or a folder\n"
           "  --no-overwrite           fail with \"Output already exists: {output}\" instead of replacing\n"
           "  --quiet                  print no progress lines\n"
           "  --compression zlib|none  compress MAT variables (default zlib)\n"
           "  --compression CODEC|none Parquet: snappy (default), gzip, zstd, lz4, lz4_raw, brotli\n"
           "  --pattern GLOB           the files of a folder to take (\"*\" any run of characters)\n"
           "  --recursive              take the matching files of every subfolder too\n";
}

ParsedArgs parse_conversion_args(std::vector<std::string> args, const std::set<std::string>& value_options,
                                 const std::set<std::string>& flag_options) {
    // The scan ends at "--", so a later "-o" is left exactly as typed. Rewriting the short form
    // here means the option sets need to know "output" alone.
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i)
        if (args[i] == "-o") args[i] = "--output";
    return parse_args(args, value_options, flag_options);
}

bool mat_target(const ParsedArgs& args, const std::string& verb, std::ostream& err) {
    const std::optional<std::string> to = args.value("to");
    if (!to) throw UsageError(verb + " needs --to mat|parquet|h5");
    if (*to == "mat") return true;
    if (*to == "parquet" || *to == "h5") {
        err << "kaldex " << verb << ": --to " << *to << " is not available yet\n";
        return false;
    }
    throw UsageError("option --to takes mat, parquet or h5, got '" + *to + "'");
}

// Starts from the defaults of MatWriting and changes what the options ask for; "zlib" passes both
// tests below and leaves the compression setting as it was.
MatWriting mat_writing(const ParsedArgs& args) {
    MatWriting writing;
    writing.overwrite = !args.flag("no-overwrite");
    if (auto compression = args.value("compression")) {
        if (*compression == "none")
            writing.do_compression = false;
        else if (*compression != "zlib")
            throw UsageError("option --compression takes zlib or none for MAT files, got '" + *compression + "'");
    }
    return writing;
}

std::size_t jobs(const ParsedArgs& args) {
    const std::optional<std::string> text = args.value("jobs");
    if (!text) return kaldex::worker_count();
    std::size_t n = 0;
    const char* end = text->data() + text->size();
    // from_chars accepts neither a sign nor leading blanks for an unsigned number and reports
    // overflow through ec. "4x" yields 4 but stops before the end, so the pointer test rejects it;
    // "0" parses well and needs its own test.
    const auto r = std::from_chars(text->data(), end, n);
    if (r.ec != std::errc() || r.ptr != end || n == 0)
        throw UsageError("option --jobs needs a whole number of at least 1, got '" + *text + "'");
    return n;
}

int convert_each(const std::vector<std::string>& sources, const std::function<bool(const std::string&)>& convert,
                 std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const auto& source : sources) {
        try {
            if (!convert(source)) status = 1;
        } catch (const std::exception& e) {
            // Flushing first puts the progress lines of this source ahead of its error message
            // when both streams reach the same terminal.
            out << std::flush;
            err << "kaldex: " << source << ": " << e.what() << '\n';
            status = 1;
        }
    }
    return status;
}

std::filesystem::path merge_destination(const ParsedArgs& args, const std::filesystem::path& folder) {
    if (auto output = args.value("output")) return *output;
    // Making the path absolute gives even "." a real parent. The normalisation is purely textual,
    // so symbolic links are not resolved.
    const std::filesystem::path normal = std::filesystem::absolute(folder).lexically_normal();
    // A trailing slash leaves no file name, and one parent_path merely strips it: "/w/data/"
    // becomes "/w/data" and then "/w". Without that extra step the result would be the folder
    // itself.
    return (normal.has_filename() ? normal : normal.parent_path()).parent_path();
}

}  // namespace kaldex::cli
