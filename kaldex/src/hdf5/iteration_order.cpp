#include "hdf5/iteration_order.h"

#include "hdf5/handles.h"

namespace kaldex::h5 {

namespace {

/// The creation properties of a group, dataset or named type; an empty handle otherwise.
PropertyList creation_properties_of(hid_t object) {
    switch (H5Iget_type(object)) {
        case H5I_GROUP:
            return PropertyList(H5Gget_create_plist(object), "Unable to read group properties");
        case H5I_DATASET:
            return PropertyList(H5Dget_create_plist(object), "Unable to read dataset properties");
        case H5I_DATATYPE:
            return PropertyList(H5Tget_create_plist(object), "Unable to read type properties");
        default:
            return PropertyList();
    }
}

/// Creation order when getter (H5Pget_link_creation_order or H5Pget_attr_creation_order)
/// reports it tracked, name order otherwise.
H5_index_t order_from(hid_t object, herr_t (*getter)(hid_t, unsigned*)) {
    const PropertyList properties = creation_properties_of(object);
    unsigned flags = 0;
    if (!properties || getter(properties.get(), &flags) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return H5_INDEX_NAME;
    }
    return (flags & H5P_CRT_ORDER_TRACKED) ? H5_INDEX_CRT_ORDER : H5_INDEX_NAME;
}

herr_t collect_hard_link(hid_t, const char* name, const H5L_info_t* info, void* data) {
    if (info->type == H5L_TYPE_HARD) static_cast<std::vector<std::string>*>(data)->emplace_back(name);
    return 0;
}

}  // namespace

H5_index_t link_order(hid_t group) {
    return order_from(group, H5Pget_link_creation_order);
}

H5_index_t attribute_order(hid_t object) {
    return order_from(object, H5Pget_attr_creation_order);
}

std::vector<std::string> hard_link_members(hid_t group) {
    std::vector<std::string> names;
    hsize_t position = 0;
    if (H5Literate(group, link_order(group), H5_ITER_INC, &position, collect_hard_link, &names) >= 0) return names;
    // A creation order that is tracked but not indexed cannot always be iterated: name order then.
    H5Eclear2(H5E_DEFAULT);
    names.clear();
    position = 0;
    check(H5Literate(group, H5_INDEX_NAME, H5_ITER_INC, &position, collect_hard_link, &names),
          "Unable to list the members of a group");
    return names;
}

}  // namespace kaldex::h5
