/*
 * Turns a matio variable into a `Value` according to its class, descending through cells and
 * structs. `classic_value` chooses the converter, and the cell and struct converters call it again
 * for their children. The same owner is passed down throughout, so a numeric vector deep in the
 * tree can share matio's memory and keep the top-level variable alive. Converters take their
 * dimensions from `matvar_dims`, which rules out an overflowing element count before they compute
 * sizes or positions from it.
 */
#include "mat/classic_values.h"

#include <limits>
#include <string>
#include <vector>

#include "kaldex/errors.h"
#include "mat/column_major.h"

namespace kaldex::mat {

namespace {

/// Classes matio reads only as a bare header: kept as a text naming the class.
Value undecoded_class(const matvar_t& var) {
    // A placeholder text lets the rest of the file load. `classic_value` sends only the three
    // named classes here.
    switch (var.class_type) {
        case MAT_C_OBJECT:
            return Value("<MATLAB object>");
        case MAT_C_FUNCTION:
            return Value("<MATLAB function handle>");
        case MAT_C_OPAQUE:
            return Value("<MATLAB opaque object>");
        default:
            return Value("<MATLAB class " + std::to_string(static_cast<int>(var.class_type)) + ">");
    }
}

/// Elements of a struct array or cell, in row-major order of MATLAB's dimensions.
template <class ElementAt>
std::vector<Value> elements_row_major(const Shape& dims, ElementAt element_at) {
    // `element_at` receives MATLAB's column-major index, while the results are collected row by
    // row: for 2×3 the calls come as 0, 2, 4, 1, 3, 5.
    std::vector<Value> out;
    const std::vector<std::size_t> order = column_major_order(dims);
    out.reserve(order.size());
    for (std::size_t linear : order) out.push_back(element_at(linear));
    return out;
}

Value struct_value(const matvar_t& var, const MatvarOwner& owner) {
    const Shape dims = matvar_dims(var);
    const std::size_t count = element_count(dims);
    if (count == 0) return empty_value();
    // The cast is there because matio's accessor takes a non-const pointer.
    const unsigned n_fields = Mat_VarGetNumberOfFields(const_cast<matvar_t*>(&var));
    char* const* names = Mat_VarGetStructFieldnames(&var);
    if (n_fields > 0 && !names) fail_variable(var, "struct without field names");
    // The data is a table of pointers, one per element and field: 2 elements with 3 fields need 6.
    // A struct without fields needs no table and gives empty records.
    if (n_fields > 0 && (!var.data || var.nbytes / sizeof(matvar_t*) < count * n_fields))
        fail_variable(var, "struct with missing fields");
    auto element = [&](std::size_t linear) {
        Struct fields;
        for (unsigned f = 0; f < n_fields; ++f) {
            const matvar_t* field = Mat_VarGetStructFieldByIndex(const_cast<matvar_t*>(&var), f, linear);
            if (!names[f]) fail_variable(var, "struct field without a name");
            if (!field) fail_variable(var, "field '" + std::string(names[f]) + "' could not be read");
            // A repeated field name keeps the last value.
            fields.insert_or_assign(names[f], classic_value(*field, owner));
        }
        return Value(std::move(fields));
    };
    // A 1×1 struct becomes the record itself, not a list of one.
    if (count == 1) return element(0);
    return Value(elements_row_major(dims, element));
}

Value cell_value(const matvar_t& var, const MatvarOwner& owner) {
    const Shape dims = matvar_dims(var);
    const std::size_t count = element_count(dims);
    if (count == 0) return empty_value();
    if (!var.data || var.nbytes / sizeof(matvar_t*) < count) fail_variable(var, "cell with missing elements");
    auto element = [&](std::size_t linear) {
        const matvar_t* cell = Mat_VarGetCell(const_cast<matvar_t*>(&var), static_cast<int>(linear));
        if (!cell) fail_variable(var, "cell element " + std::to_string(linear + 1) + " could not be read");
        return classic_value(*cell, owner);
    };
    // A one-element cell is unwrapped to its content, so the result no longer shows that there was
    // a cell.
    if (count == 1) return element(0);
    std::vector<Value> values = elements_row_major(dims, element);
    // The first element decides for the whole cell: a struct there gives a flat list without the
    // dimensions, anything else an array in the squeezed shape.
    if (values.front().is_struct()) return Value(List(std::move(values)));
    return Value(Array::from_values(std::move(values), squeezed(dims)));
}

}  // namespace

// The name can be null, so it is tested before a string is made from it.
void fail_variable(const matvar_t& var, const std::string& reason) {
    const std::string name = var.name ? "'" + std::string(var.name) + "'" : "(unnamed)";
    fail(ErrorKind::Format, "Cannot read MAT variable " + name + ": " + reason);
}

Shape matvar_dims(const matvar_t& var) {
    if (var.rank < 0 || (var.rank > 0 && !var.dims)) fail_variable(var, "invalid dimensions");
    Shape dims(var.dims, var.dims + var.rank);
    std::size_t count = 1;
    for (std::size_t d : dims) {
        // Tested by division before multiplying, as the product itself could wrap around to a
        // small count and pass later size checks. The zero test keeps the division valid.
        if (d != 0 && count > std::numeric_limits<std::size_t>::max() / d) fail_variable(var, "too many elements");
        count *= d;
    }
    return dims;
}

Value classic_value(const matvar_t& var, const MatvarOwner& owner) {
    // Rejects class numbers beyond the known range; what reaches the default case is then checked
    // again by `numeric_class`.
    if (var.class_type > MAT_C_OPAQUE) fail_variable(var, "unknown class " + std::to_string(var.class_type));
    switch (var.class_type) {
        case MAT_C_EMPTY:
            return empty_value();
        case MAT_C_CELL:
            return cell_value(var, owner);
        case MAT_C_STRUCT:
            return struct_value(var, owner);
        case MAT_C_CHAR:
            return char_value(var);
        case MAT_C_SPARSE:
            return sparse_value(var);
        case MAT_C_OBJECT:
        case MAT_C_FUNCTION:
        case MAT_C_OPAQUE:
            return undecoded_class(var);
        default:
            return numeric_value(var, owner);
    }
}

}  // namespace kaldex::mat
