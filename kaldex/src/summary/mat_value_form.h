#pragma once
// The MAT value form: how one MAT value (or meta entry) is written on a summary line.

#include <cstddef>
#include <string>

#include "kaldex/value.h"

namespace kaldex::detail {

/// Texts cut to 80 characters, arrays as shape, type, extremes and a preview of
/// preview_length elements, structs by their field names, lists by their length.
std::string mat_value_form(const Value& value, std::size_t preview_length = 8);

/// A scalar parameter at the precision of its variable (a float32 scalar prints as 0.1).
std::string scalar_form(const Value& variable);

}  // namespace kaldex::detail
