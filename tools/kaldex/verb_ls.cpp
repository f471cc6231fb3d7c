// kaldex ls FILE: one line per dataset of an HDF5 file of any layout, in walk order:
//   {path}: shape={shape}, dtype={stored element type}[, attrs={attributes}]
#include "verb_ls.h"

#include <exception>
#include <ostream>

#include "json_output.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "options.h"

namespace kaldex::cli {

namespace {

// Parses the arguments of one listing, reads the file's dataset descriptions and prints them as
// text lines or one JSON object. run_ls settles usage mistakes itself with status 2, then hands
// the path to print_listing, whose exceptions become status 1.
constexpr const char* HELP =
    "usage: kaldex ls [--json] FILE\n\n"
    "Lists every dataset of an HDF5 file (.h5, .hdf5, MAT v7.3), whatever its layout, one per line:\n"
    "its full path, shape, stored element type and decoded attributes. Links other than hard links\n"
    "are not followed.\n\n"
    "options:\n"
    "  --json    one JSON object for the file instead (docs/kaldex_json.md)\n"
    "  --help    show this text\n";

// The whole list is collected before anything is written, so a file that fails while being read
// leaves no partial listing on out. Without datasets the text form prints nothing.
void print_listing(const std::string& path, bool as_json, std::ostream& out) {
    const std::vector<Hdf5QuantityInfo> datasets = list_hdf5_quantities_info(path);
    if (as_json) {
        out << json::listing_object(path, datasets) << '\n';
        return;
    }
    for (const Hdf5QuantityInfo& q : datasets) {
        out << q.path << ": shape=" << shape_form(q.shape) << ", dtype=" << q.dtype;
        if (!q.attrs.empty()) out << ", attrs=" << display(Value(Struct(q.attrs)));
        out << '\n';
    }
}

}  // namespace

int run_ls(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Declared outside the try because the path and the json flag are still needed after parsing.
    ParsedArgs parsed;
    try {
        parsed = parse_args(args, {}, {"help", "json"});
        // Tested before the FILE count, so that --help works without a file.
        if (parsed.flag("help")) {
            out << HELP;
            return 0;
        }
        if (parsed.positional.size() != 1) throw UsageError("ls needs exactly one FILE");
    } catch (const UsageError& e) {
        err << "kaldex ls: " << e.what() << "\n(see kaldex ls --help)\n";
        return 2;
    }
    const std::string& path = parsed.positional.front();
    try {
        print_listing(path, parsed.flag("json"), out);
    } catch (const std::exception& e) {
        err << "kaldex: " << path << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kaldex::cli
