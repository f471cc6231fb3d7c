#pragma once
// The order in which a group lists its members and an object its attributes: creation order
// when the object tracks it, ascending name order otherwise.

#include <hdf5.h>

#include <string>
#include <vector>

namespace kaldex::h5 {

/// H5_INDEX_CRT_ORDER when the group tracks the creation order of its links, else H5_INDEX_NAME.
H5_index_t link_order(hid_t group);

/// H5_INDEX_CRT_ORDER when the object (group, dataset or named type) tracks the creation order
/// of its attributes, else H5_INDEX_NAME.
H5_index_t attribute_order(hid_t object);

/// The names of the group's hard links (soft and external links are left out), in the group's
/// iteration order (name order when a tracked creation order cannot be iterated).
std::vector<std::string> hard_link_members(hid_t group);

}  // namespace kaldex::h5
