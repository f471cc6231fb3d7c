#include "mat/v73_decode.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hdf5/attributes.h"
#include "hdf5/handles.h"
#include "hdf5/iteration_order.h"
#include "hdf5/open_file.h"
#include "hdf5/read_data.h"
#include "hdf5/utf8.h"
#include "mat/column_major.h"
#include "mat/utf16.h"

namespace kaldex::mat {

namespace {

herr_t collect_member(hid_t, const char* name, const H5L_info_t* info, void* names) {
    // MATLAB writes hard links only; an external link leads to another file, and a soft link may
    // lead through one.
    if (info->type == H5L_TYPE_HARD) static_cast<std::vector<std::string>*>(names)->emplace_back(name);
    return 0;
}

std::string matlab_class(hid_t dataset) {
    std::string cls = h5::attribute_text(dataset, "MATLAB_class").value_or("");
    std::transform(cls.begin(), cls.end(), cls.begin(), [](unsigned char c) { return std::tolower(c); });
    return cls;
}

bool is_matlab_empty(hid_t dataset) {
    const auto flag = h5::find_attribute(dataset, "MATLAB_empty");
    return flag && flag->is_number() && flag->to_double() != 0.0;
}

}  // namespace

/// A cell array: each reference decoded in stored order; one element is the value itself.
Value V73Decoder::references(hid_t dataset, const Array& refs, int depth) {
    List items;
    items.reserve(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        const Value element = refs.at(i);
        hobj_ref_t ref = 0;
        if (element.kind() == ValueKind::Bytes && element.as_bytes().data.size() == sizeof ref)
            std::memcpy(&ref, element.as_bytes().data.data(), sizeof ref);
        if (ref == 0) {  // a null reference
            items.emplace_back();
            continue;
        }
        const h5::Object target(H5Rdereference2(dataset, H5P_DEFAULT, H5R_OBJECT, &ref),
                                "Unable to follow a cell reference");
        items.push_back(object(target.get(), "#refs#", depth + 1));
    }
    if (items.size() == 1) return items.front();
    return Value(std::move(items));
}

namespace {

/// The texts of every element joined, for char data stored as strings.
std::string joined_texts(const Array& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::string_view text;
        if (data.text_at(i, text)) out += text;
    }
    return out;
}

/// Char data as UTF-16 code units in stored order (zeros dropped); nullopt when they are not integers.
std::optional<std::string> utf16_text(const Array& data) {
    if (!is_integer(data.dtype())) return std::nullopt;
    std::u16string units;
    units.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double unit = data.real_at(i);
        if (unit < 0 || unit > 0xFFFF) return std::nullopt;
        if (unit != 0) units.push_back(static_cast<char16_t>(unit));
    }
    return utf16_to_utf8(units);
}

/// MATLAB's dimensions: the stored ones reversed (with the elements reordered to match), then
/// unit dimensions squeezed.
Array in_matlab_order(const Array& data) {
    const Shape reversed(data.shape().rbegin(), data.shape().rend());
    // With at most one dimension above 1 the order is the same either way: no copy.
    if (squeezed(reversed).size() <= 1) return data.reshape(squeezed(reversed));
    // The stored row-major elements are the column-major elements of the reversed dimensions.
    if (is_generic(data.dtype())) {
        std::vector<Value> stored;
        stored.reserve(data.size());
        for (std::size_t i = 0; i < data.size(); ++i) stored.push_back(data.at(i));
        return Array::from_values(to_row_major(stored.data(), reversed), squeezed(reversed), data.dtype());
    }
    return visit_fixed_dtype(data.dtype(), [&](auto tag) {
        constexpr DType D = decltype(tag)::value;
        return Array::from_vector(D, to_row_major(data.values_of<D>().data(), reversed), squeezed(reversed),
                                  data.unit());
    });
}

}  // namespace

Value V73Decoder::dataset(hid_t dataset, const std::string& name, int depth) {
    h5::refuse_foreign_storage(dataset);
    const std::optional<Array> data = h5::read_array(h5::DataSource::dataset(dataset, name));
    if (!data) return Value();  // a null dataspace holds nothing
    const h5::Datatype stored(H5Dget_type(dataset), "Unable to read the type of dataset '" + name + "'");
    const H5T_class_t type_class = H5Tget_class(stored.get());
    if (type_class == H5T_REFERENCE) return references(dataset, *data, depth);

    const std::string cls = matlab_class(dataset);
    if (is_matlab_empty(dataset)) return Value(Array());  // the data are only the dimensions
    const bool fixed_strings = type_class == H5T_STRING && H5Tis_variable_str(stored.get()) == 0;
    std::string_view single;
    if (data->size() == 1 && data->ndim() == 0 && data->text_at(0, single)) return Value(std::string(single));
    if (cls == "char") {
        if (fixed_strings) return Value(joined_texts(*data));
        if (auto text = utf16_text(*data)) return Value(std::move(*text));
    }
    if (fixed_strings) {
        std::string_view text;
        if (data->size() == 1 && data->text_at(0, text)) return Value(std::string(text));
        return Value(*data);
    }
    return Value(in_matlab_order(*data));
}

Value V73Decoder::group(hid_t group, int depth) {
    Struct fields;
    for (const std::string& name : group_members(group)) {
        if (is_internal_group_name(name)) continue;
        fields.insert_or_assign(name, member(group, name, depth + 1));
    }
    return Value(std::move(fields));
}

Value V73Decoder::object(hid_t object, const std::string& name, int depth) {
    if (depth > MAX_V73_DEPTH) return Value(MAX_DEPTH_MARKER);
    H5O_info_t info{};
    h5::check(H5Oget_info2(object, &info, H5O_INFO_BASIC), "Unable to inspect '" + name + "'");
    const auto key = std::make_pair(info.addr, depth);
    if (const auto known = decoded_.find(key); known != decoded_.end()) return known->second;
    Value value;
    switch (H5Iget_type(object)) {
        case H5I_DATASET:
            value = dataset(object, name, depth);
            break;
        case H5I_GROUP:
            value = group(object, depth);
            break;
        default:
            value = Value("<HDF5 object '" + name + "'>");
    }
    decoded_.emplace(key, value);
    return value;
}

std::vector<std::string> group_members(hid_t group) {
    std::vector<std::string> names;
    hsize_t position = 0;
    if (H5Literate(group, h5::link_order(group), H5_ITER_INC, &position, collect_member, &names) >= 0) return names;
    // A creation order that is tracked but not indexed cannot be iterated: name order then.
    H5Eclear2(H5E_DEFAULT);
    names.clear();
    position = 0;
    h5::check(H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, &position, collect_member, &names),
              "Unable to list the members of a group");
    return names;
}

bool is_internal_group_name(const std::string& name) {
    return name == "#refs#" || name == "#subsystem#";
}

Value V73Decoder::member(hid_t location, const std::string& name, int depth) {
    if (depth > MAX_V73_DEPTH) return Value(MAX_DEPTH_MARKER);
    const h5::Object target(H5Oopen(location, name.c_str(), H5P_DEFAULT), "Unable to open '" + name + "'");
    return object(target.get(), name, depth);
}

}  // namespace kaldex::mat
