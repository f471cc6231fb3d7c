// The summary of an HDF5 file read as a tree of quantities.
#include <ostream>

#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/paths.h"
#include "kaldex/summary.h"

namespace kaldex {

namespace {

// Arrays are described by shape and type without their entries, which keeps a large dataset to one
// line; other values are printed in full through display.
void print_quantity(const std::string& path, const Value& value, std::ostream& out) {
    out << "    - " << path << ": ";
    if (value.is_array()) {
        const Array& array = value.as_array();
        out << "shape=" << shape_form(array.shape()) << ", dtype=" << array.dtype_name() << '\n';
    } else {
        out << "type=" << value_kind_name(value.kind()) << ", value=" << display(value) << '\n';
    }
}

}  // namespace

void print_hdf5_quantities(const Hdf5Contents& record, std::ostream& out, std::optional<std::size_t> max_items,
                           bool show_attrs) {
    out << "HDF5 file : " << path_text(record.path) << '\n';
    out << "  groups     : " << record.groups.size() << '\n';
    out << "  quantities : " << record.n_quantities() << '\n';
    // Root attributes are listed by name alone, unlike those of the quantities below, which show
    // their values. The line is dropped when there are none.
    if (const ValueMap* root = record.attributes.find(""); root && !root->empty())
        out << "  root attrs : " << list_form(root->keys()) << '\n';
    out << "  quantities :\n";
    const std::size_t total = record.n_quantities();
    const std::size_t shown = max_items ? std::min(*max_items, total) : total;
    std::size_t index = 0;
    for (const auto& [path, value] : record.quantities) {
        // The test comes before printing: with shown = 2 of 5, the third pass ends the loop and
        // the last line reports "3 more". A limit of 0 prints no quantity.
        if (index++ == shown) break;
        print_quantity(path, value, out);
        if (!show_attrs) continue;
        // Wrapping the attribute map in a Struct value lets display write it on one line.
        if (const ValueMap* attrs = record.attributes.find(path); attrs && !attrs->empty())
            out << "        attrs: " << display(Value(Struct(*attrs))) << '\n';
    }
    if (shown < total) out << "    ... (" << total - shown << " more)\n";
}

// Reads the file, then hands the record to the overload above, so both print the same layout.
void print_hdf5_quantities(const std::filesystem::path& path, std::ostream& out, std::optional<std::size_t> max_items,
                           bool show_attrs) {
    print_hdf5_quantities(read_hdf5_quantities(path, std::nullopt, false), out, max_items, show_attrs);
}

}  // namespace kaldex
