#pragma once
// MATLAB's objects inside an HDF5 file as MAT values: datasets by their MATLAB_class (char as
// UTF-16 code units, dimensions back in MATLAB's order), cells as references into "#refs#",
// structs as groups, with a depth limit that gives a marker text instead of failing.

#include <hdf5.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kaldex/value.h"

namespace kaldex::mat {

constexpr int MAX_V73_DEPTH = 32;
inline constexpr const char* MAX_DEPTH_MARKER = "<max recursion depth>";

/// The names of a group's hard links in its iteration order (creation order when tracked, else
/// names). Soft and external links are left out: they are never followed.
std::vector<std::string> group_members(hid_t group);

/// Whether a root or struct member is one of MATLAB's internal groups ("#refs#", "#subsystem#").
bool is_internal_group_name(const std::string& name);

/// Decodes the objects of one file. Each object is decoded once per depth and then shared, so
/// that references and hard links that point back or to one object many times cost linear
/// time rather than growing with every path to it.
class V73Decoder {
  public:
    /// The object at name below location, decoded at depth.
    Value member(hid_t location, const std::string& name, int depth);

  private:
    Value object(hid_t object, const std::string& name, int depth);
    Value dataset(hid_t dataset, const std::string& name, int depth);
    Value group(hid_t group, int depth);
    Value references(hid_t dataset, const Array& refs, int depth);

    std::map<std::pair<haddr_t, int>, Value> decoded_;
};

}  // namespace kaldex::mat
