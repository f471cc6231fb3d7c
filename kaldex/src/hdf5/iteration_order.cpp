#include "hdf5/iteration_order.h"

#include "hdf5/handles.h"

namespace kaldex::h5 {

namespace {

/// The creation properties of a group, dataset or named type; an empty handle otherwise.
PropertyList creation_properties_of(hid_t object) {
    switch (H5Iget_type(object)) {
        case H5I_GROUP: return PropertyList(H5Gget_create_plist(object), "Unable to read group properties");
        case H5I_DATASET: return PropertyList(H5Dget_create_plist(object), "Unable to read dataset properties");
        case H5I_DATATYPE: return PropertyList(H5Tget_create_plist(object), "Unable to read type properties");
        default: return PropertyList();
    }
}

}  // namespace

H5_index_t link_order(hid_t group) {
    const PropertyList properties = creation_properties_of(group);
    unsigned flags = 0;
    if (!properties || H5Pget_link_creation_order(properties.get(), &flags) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return H5_INDEX_NAME;
    }
    return (flags & H5P_CRT_ORDER_TRACKED) ? H5_INDEX_CRT_ORDER : H5_INDEX_NAME;
}

H5_index_t attribute_order(hid_t object) {
    const PropertyList properties = creation_properties_of(object);
    unsigned flags = 0;
    if (!properties || H5Pget_attr_creation_order(properties.get(), &flags) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return H5_INDEX_NAME;
    }
    return (flags & H5P_CRT_ORDER_TRACKED) ? H5_INDEX_CRT_ORDER : H5_INDEX_NAME;
}

}  // namespace kaldex::h5
