/*
 * Lists the attributes of an HDF5 object, reads them and turns the stored data into values.
 * Lookups by object open an attribute and pass it to read_attribute, which reads an array and
 * applies decode_attribute_data; if either step throws Error, the raw bytes are used instead.
 * attribute_text builds on find_attribute and reduces the value to a string.
 */
#include "hdf5/attributes.h"

#include <vector>

#include "hdf5/handles.h"
#include "hdf5/iteration_order.h"
#include "hdf5/read_data.h"
#include "hdf5/utf8.h"
#include "kaldex/format.h"

namespace kaldex::h5 {

namespace {

// Returning 0 tells H5Aiterate2 to continue; data must point to the vector of names.
herr_t collect_name(hid_t, const char* name, const H5A_info_t*, void* data) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(name);
    return 0;
}

std::vector<std::string> attribute_names(hid_t object) {
    std::vector<std::string> names;
    hsize_t position = 0;
    const H5_index_t order = attribute_order(object);
    if (H5Aiterate2(object, order, H5_ITER_INC, &position, collect_name, &names) >= 0) return names;
    // Tracked but not indexed creation order cannot always be iterated; name order then.
    H5Eclear2(H5E_DEFAULT);
    // The failed pass may already have added names and moved the position, so both start over to
    // avoid duplicates.
    names.clear();
    position = 0;
    check(H5Aiterate2(object, H5_INDEX_NAME, H5_ITER_INC, &position, collect_name, &names),
          "Unable to list attributes");
    return names;
}

Value list_element(const Array& stored, std::size_t i) {
    const Value element = stored.at(i);
    if (element.is_array()) return Value(display(element));  // a sequence: its text form
    return element;
}

/// The stored bytes of an attribute that the rules cannot decode.
Value raw_attribute(hid_t attribute) {
    const Datatype type(H5Aget_type(attribute), "Unable to read an attribute type");
    const hsize_t size = H5Aget_storage_size(attribute);
    std::string bytes(size, '\0');
    // Zero storage skips the read and gives empty Bytes, while a failed read gives an absent
    // value.
    if (size && H5Aread(attribute, type.get(), bytes.data()) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return Value();
    }
    return Value(Bytes{std::move(bytes)});
}

}  // namespace

Value decode_attribute_data(const std::optional<Array>& stored) {
    if (!stored) return Value();
    if (stored->ndim() == 0) return stored->at(0);
    if (!is_generic(stored->dtype())) return Value(*stored);
    // The size test must precede at(0). An empty generic array falls through and becomes an empty
    // list.
    if (stored->size() > 0 && stored->at(0).is_struct()) return Value(*stored);  // compound records
    List items;
    items.reserve(stored->size());
    for (std::size_t i = 0; i < stored->size(); ++i) items.push_back(list_element(*stored, i));
    return Value(std::move(items));
}

Value read_attribute(hid_t attribute, const std::string& name) {
    try {
        return decode_attribute_data(read_array(DataSource::attribute(attribute, name)));
    } catch (const Error&) {
        return raw_attribute(attribute);
    }
}

ValueMap read_attributes(hid_t object) {
    ValueMap out;
    for (const std::string& name : attribute_names(object)) {
        const Attribute attribute(H5Aopen(object, name.c_str(), H5P_DEFAULT),
                                  "Unable to open attribute '" + name + "'");
        out.insert_or_assign(name, read_attribute(attribute.get(), name));
    }
    return out;
}

std::optional<Value> find_attribute(hid_t object, const std::string& name) {
    // Asking first keeps a missing attribute, which is a normal result, apart from a failure to
    // open one.
    if (!check_tri(H5Aexists(object, name.c_str()), "Unable to look up attribute '" + name + "'")) return std::nullopt;
    const Attribute attribute(H5Aopen(object, name.c_str(), H5P_DEFAULT), "Unable to open attribute '" + name + "'");
    return read_attribute(attribute.get(), name);
}

std::optional<std::string> attribute_text(hid_t object, const std::string& name) {
    const std::optional<Value> value = find_attribute(object, name);
    if (!value) return std::nullopt;
    if (value->is_text()) return value->as_text();
    // Display would wrap bytes in a b'...' literal, and would quote text, so both are handled
    // before it.
    if (value->kind() == ValueKind::Bytes) return decode_utf8(value->as_bytes().data);
    return display(*value);
}

}  // namespace kaldex::h5
