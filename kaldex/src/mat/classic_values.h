#pragma once
// matio variables to MAT values, shaped as the classic-loading rules say: unit dimensions
// squeezed, 1×1 arrays as numbers or texts, char rows as texts, structs as mappings, struct
// arrays as lists, cells as generic arrays, MATLAB's dimensions and index order kept.

#include <matio.h>

#include <memory>

#include "kaldex/array.h"
#include "kaldex/value.h"

namespace kaldex::mat {

/// The variable read from the file that owns everything below it; arrays may share its samples.
using MatvarOwner = std::shared_ptr<const matvar_t>;

/// Any matio variable (the entry point; dispatches on the class).
Value classic_value(const matvar_t& var, const MatvarOwner& owner);

/// Validated dimensions of a variable (fails on a negative rank, missing dimensions or an
/// element count that overflows).
Shape matvar_dims(const matvar_t& var);

Value numeric_value(const matvar_t& var, const MatvarOwner& owner);

/// A numeric or logical matrix decoded by us: its parts in samples of its class's storage type,
/// column-major, each holding at least the element count of dims.
struct NumericParts {
    DType dtype = DType::Float64;  // the class's type
    Shape dims;                    // MATLAB's dimensions
    bool logical = false;
    std::shared_ptr<const void> real;
    std::shared_ptr<const void> imag;  // null unless complex
};

/// The value of decoded parts, shaped as numeric_value shapes matio's variables.
Value numeric_parts_value(const NumericParts& parts);
Value sparse_value(const matvar_t& var);
Value char_value(const matvar_t& var);

/// Fails with a Format error about a variable that matio delivered in a form it should not.
[[noreturn]] void fail_variable(const matvar_t& var, const std::string& reason);

/// The empty value of every empty array: a one-dimensional float64 array of no elements.
inline Value empty_value() {
    return Value(Array());
}

}  // namespace kaldex::mat
