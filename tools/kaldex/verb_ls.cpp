// kaldex ls FILE: one line per dataset of an HDF5 file of any layout, in walk order:
//   {path}: shape={shape}, dtype={stored element type}[, attrs={attributes}]
#include "verb_ls.h"

#include <exception>
#include <ostream>

#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "options.h"

namespace kaldex::cli {

namespace {

constexpr const char* HELP =
    "usage: kaldex ls FILE\n\n"
    "Lists every dataset of an HDF5 file (.h5, .hdf5, MAT v7.3), whatever its layout, one per line:\n"
    "its full path, shape, stored element type and decoded attributes. Links other than hard links\n"
    "are not followed.\n\n"
    "options:\n"
    "  --help    show this text\n";

void print_listing(const std::string& path, std::ostream& out) {
    for (const Hdf5QuantityInfo& q : list_hdf5_quantities_info(path)) {
        out << q.path << ": shape=" << shape_form(q.shape) << ", dtype=" << q.dtype;
        if (!q.attrs.empty()) out << ", attrs=" << display(Value(Struct(q.attrs)));
        out << '\n';
    }
}

}  // namespace

int run_ls(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ParsedArgs parsed;
    try {
        parsed = parse_args(args, {}, {"help"});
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
        print_listing(path, out);
    } catch (const std::exception& e) {
        err << "kaldex: " << path << ": " << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kaldex::cli
