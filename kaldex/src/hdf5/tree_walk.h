#pragma once
// The walk over every group and dataset of an HDF5 file.

#include <hdf5.h>

#include <string>
#include <vector>

#include "kaldex/records.h"

namespace kaldex::h5 {

struct FileTree {
    std::vector<std::string> groups;    // every group below the root, in walk order
    std::vector<std::string> datasets;  // every dataset, in walk order
    /// Object path ("" for the root) -> decoded attributes, root first, then in walk order.
    OrderedMap<std::string, ValueMap> attributes;
};

/// Visits every object below the root once, depth-first: the members of each group in
/// ascending name order, a group's own members directly after it. Only hard links are
/// followed (soft and external links are listed nowhere), and an object reached again through
/// a second hard link is not visited again, so link cycles end. Paths have no leading "/".
FileTree walk_tree(hid_t file);

}  // namespace kaldex::h5
