#pragma once
// MAT variables as HDF5 members: shared by the MAT conversion and the nested MAT merge.

#include <hdf5.h>

#include <optional>
#include <string>

#include "kaldex/convert.h"
#include "kaldex/records.h"

namespace kaldex::convert {

/// The list as one array when every element is a number or boolean: booleans stay booleans,
/// integers become 64-bit integers, any real makes them reals, any complex number complex.
std::optional<Array> list_array(const List& list);

/// Writes value under the safe name of original in group: a struct as a group ("kind" =
/// "struct"), a list of numbers as an array, any other list as strings, a text as a scalar
/// string, a number as a zero-dimensional dataset, an array with its type and shape.
void write_mat_member(hid_t group, const std::string& original, const Value& value, const Hdf5Compression& compression);
/// Every variable of item, in file order.
void write_mat_members(hid_t group, const MatFile& item, const Hdf5Compression& compression);

}  // namespace kaldex::convert
