/*
 * Writes the variables of a table into an HDF5 file so that the table reader can restore them.
 * write_table takes the names in order, looks up each vector, obtains a free dataset name from one
 * SafeNames object and passes both to write_variable. That stores generic vectors as texts and
 * others in their own element type, then attaches the attributes that the reader uses to recover
 * names and kinds. The list of original names is written last, in the root.
 */
#include "hdf5/table_writer.h"

#include <cmath>

#include "hdf5/handles.h"
#include "hdf5/utf8.h"
#include "hdf5/write_data.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"

namespace kaldex::h5 {

namespace {

std::vector<std::int64_t> shape_numbers(const Shape& shape) {
    return {shape.begin(), shape.end()};
}

// Gives one text per element in flat order. A generic 2 by 3 array becomes six texts, and its
// dimensions are kept only in the "shape" attribute.
std::vector<std::string> element_texts(const Array& vector) {
    std::vector<std::string> texts;
    texts.reserve(vector.size());
    for (std::size_t i = 0; i < vector.size(); ++i) {
        std::string_view text;
        if (vector.text_at(i, text))
            texts.emplace_back(text);
        else
            texts.push_back(stored_text(vector.at(i)));
    }
    return texts;
}

}  // namespace

// Names "a/b" and "a:b" both become "a_b", so the second is handed out as "a_b_2". The result
// depends on the order of calls, and one object must serve a whole group for its names to stay
// distinct.
std::string SafeNames::next(const std::string& variable_name) {
    const std::string safe = _safe_h5_name(variable_name);
    std::size_t& uses = uses_[safe];
    ++uses;
    if (uses == 1) return safe;
    std::string candidate = safe + "_" + std::to_string(uses);
    // "x_2" may already be a variable's own safe name; two datasets cannot share it.
    while (uses_.contains(candidate)) {
        ++uses;
        candidate = safe + "_" + std::to_string(uses);
    }
    // Reserves the suffixed name too: after "x", "x", a variable really called "x_2" gets "x_2_2".
    // The reference uses is not touched after this insertion, which may move the map's entries.
    uses_.insert_or_assign(candidate, 1);
    return candidate;
}

std::string stored_text(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Absent:
            return "";
        case ValueKind::Text:
            return value.as_text();
        case ValueKind::Real:
            // Not-a-number, an absent value and an empty text are all stored as "", so they cannot
            // be told apart when read back.
            return std::isnan(value.as_real()) ? "" : plain(value.as_real());
        case ValueKind::Bytes:
            return decode_utf8(value.as_bytes().data);
        case ValueKind::DateTime:
            return iso_datetime(value.as_datetime().ns);
        default:
            return display(value);
    }
}

void write_variable(hid_t group, const std::string& name, const std::string& original_name, const Array& vector,
                    const Hdf5Compression& compression) {
    if (is_generic(vector.dtype())) {
        write_texts(group, name, element_texts(vector), compression);
    } else {
        write_array(group, name, vector, compression);
    }
    // The dataset is reopened by name because neither write call above hands back a handle to
    // attach attributes to.
    const Dataset dataset(H5Dopen2(group, name.c_str(), H5P_DEFAULT), "Unable to open dataset '" + name + "'");
    write_attribute(dataset.get(), "original_name", original_name);
    write_attribute(dataset.get(), "shape", shape_numbers(vector.shape()));
    write_attribute(dataset.get(), "dtype_original", vector.dtype_name());
    if (vector.dtype() == DType::DateTime) {
        // restore_variable picks its decoder from these attributes, so a change to either text has
        // to be made in the reader as well.
        write_attribute(dataset.get(), "kind", "datetime64[ns]");
        write_attribute(dataset.get(), "units", "ns since 1970-01-01");
    } else if (is_generic(vector.dtype())) {
        write_attribute(dataset.get(), "kind", "string");
    }
}

void write_table(hid_t file, const VectorMap& variables, const std::vector<std::string>& names,
                 const Hdf5Compression& compression) {
    const Group group = create_ordered_group(file, "variables");
    SafeNames safe_names;
    for (const auto& name : names) {
        const Array* vector = variables.find(name);
        // Checked as each name is reached, so datasets of earlier names are already in the group
        // when this fails.
        if (!vector)
            fail(ErrorKind::Key, "Variable '" + name + "' not found. Available: " + list_form(variables.keys()));
        write_variable(group.get(), safe_names.next(name), name, *vector, compression);
    }
    // Keeps the original spelling and order, which the reader prefers to the member order of the
    // group.
    write_texts(file, "variable_names", names, Hdf5Compression::none());
}

}  // namespace kaldex::h5
