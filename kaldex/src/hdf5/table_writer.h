#pragma once
// Writing tables in the table layout: "/variables" with one encoded dataset per variable and
// the root dataset "variable_names". The root attributes are each writer's own.

#include <hdf5.h>

#include <string>
#include <vector>

#include "kaldex/array.h"
#include "kaldex/convert.h"
#include "kaldex/records.h"

namespace kaldex::h5 {

/// Hands out dataset names: the safe form of each variable name, the n-th use of a safe name
/// suffixed "_n". A suffixed name that is itself taken moves on to the next free number.
class SafeNames {
  public:
    std::string next(const std::string& variable_name);

  private:
    OrderedMap<std::string, std::size_t> uses_;
};

/// Writes vector as the dataset name in group, in the table-layout encoding, with its
/// "original_name", "shape", "dtype_original" and, for date-times and texts, "kind"/"units".
void write_variable(hid_t group, const std::string& name, const std::string& original_name, const Array& vector,
                    const Hdf5Compression& compression);

/// Writes "/variables" (every vector of names, in that order, safely named) and the root
/// dataset "variable_names".
void write_table(hid_t file, const VectorMap& variables, const std::vector<std::string>& names,
                 const Hdf5Compression& compression);

/// The text a generic element is stored as: texts as they are, an absent value or a
/// floating not-a-number as the empty text, anything else in its plain text form.
std::string stored_text(const Value& value);

}  // namespace kaldex::h5
