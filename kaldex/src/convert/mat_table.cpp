/*
 * Turns the variables of one MAT file into columns of equal length. Each variable is first tried
 * as a scalar, then as one or more array columns, and is noted as skipped when neither works. The
 * arrays fix the row count and the scalars are stretched to it. Only then are the columns placed
 * in the table, following the file's own variable order rather than the order in which they were
 * made.
 */
#include "convert/mat_table.h"

#include <algorithm>
#include <optional>

#include "convert/hdf5_mat_variables.h"
#include "convert/number_scalar.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"

namespace kaldex::convert {

namespace {

// Times are kept out, so a one-element time array is not repeated like a scalar: it goes on to
// array_columns and becomes a column of one row.
bool numeric(DType d) {
    return !is_generic(d) && d != DType::DateTime && d != DType::TimeDelta;
}

/// A number, or a one-element numeric array, as a one-element array of its own type.
std::optional<Array> scalar_of(const Value& value) {
    if (value.kind() != ValueKind::Array) return number_scalar(value);
    // One element counts as a scalar whatever its shape, so a 1 × 1 array is repeated over the
    // rows instead of clashing with longer columns.
    if (value.as_array().size() == 1 && numeric(value.as_array().dtype())) return value.as_array().reshape({});
    return std::nullopt;
}

/// The columns of an array or list; nothing when it cannot form columns (generic elements,
/// three or more dimensions after the unit ones are squeezed out).
std::optional<std::vector<std::pair<std::string, Array>>> array_columns(const std::string& name, const Value& value) {
    std::optional<Array> array;
    if (value.is_array())
        array = value.as_array();
    else if (value.is_list())
        array = list_array(value.as_list());
    if (!array || (array->dtype() == DType::Object)) return std::nullopt;
    // Dropping unit dimensions makes 1 × 500 and 500 × 1 the same column of 500, and 100 × 1 × 3 a
    // 100 × 3 matrix. Zero dimensions stay.
    Shape squeezed;
    for (std::size_t d : array->shape())
        if (d != 1) squeezed.push_back(d);
    if (squeezed.size() > 2) return std::nullopt;
    if (squeezed.size() < 2) return std::vector<std::pair<std::string, Array>>{{name, array->reshape({array->size()})}};
    const Array matrix = array->reshape(squeezed);
    std::vector<std::pair<std::string, Array>> columns;
    // A 100 × 3 matrix m gives m_0, m_1 and m_2 with 100 rows each.
    for (std::size_t j = 0; j < squeezed[1]; ++j)
        columns.emplace_back(name + "_" + std::to_string(j), matrix.column(j));
    return columns;
}

// Reads element 0, so scalar must not be empty.
Array repeated(const Array& scalar, std::size_t rows) {
    return visit_fixed_dtype(scalar.dtype(), [&](auto tag) {
        constexpr DType D = decltype(tag)::value;
        using T = storage_t<D>;
        return Array::from_vector(D, std::vector<T>(rows, scalar.values<T>()[0]));
    });
}

}  // namespace

MatTable mat_to_table(const MatFile& item) {
    if (item.variables.empty()) fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(item.path));
    std::vector<std::pair<std::string, Array>> arrays, scalars;
    std::vector<std::string> skipped;
    for (const auto& [name, value] : item.variables) {
        if (value.is_struct()) {
            skipped.push_back(name);
            continue;
        }
        if (std::optional<Array> scalar = scalar_of(value)) {
            scalars.emplace_back(name, *scalar);
            continue;
        }
        if (auto columns = array_columns(name, value)) {
            for (auto& column : *columns) arrays.push_back(std::move(column));
            continue;
        }
        skipped.push_back(name);
    }
    if (arrays.empty() && scalars.empty())
        fail(ErrorKind::InvalidValue,
             "No Parquet-compatible variables in " + path_text(item.path) + ". Skipped: " + list_form(skipped));
    // With scalars alone the table has a single row.
    std::size_t rows = 1;
    if (!arrays.empty()) {
        // Taking the longest as the reference means that one shorter column is enough to set
        // unequal. The message then lists all lengths, not just the odd one.
        rows = 0;
        for (const auto& column : arrays) rows = std::max(rows, column.second.size());
        std::string lengths;
        bool unequal = false;
        for (const auto& [name, column] : arrays) {
            unequal = unequal || column.size() != rows;
            lengths += (lengths.empty() ? "'" : ", '") + name + "': " + std::to_string(column.size());
        }
        if (unequal)
            fail(ErrorKind::InvalidValue, "MATLAB arrays have unequal lengths in " + path_text(item.path) + ": {" +
                                              lengths + "}. Parquet requires equal-length columns.");
    }
    std::vector<std::pair<std::string, Array>> made = arrays;
    for (const auto& [name, scalar] : scalars) made.emplace_back(name, repeated(scalar, rows));
    MatTable result;
    result.table.path = item.path;
    // The loops below can offer a column more than once; the first placement wins, which keeps
    // variable_names free of repeats.
    const auto place = [&](const std::pair<std::string, Array>& column) {
        if (result.table.variables.contains(column.first)) return;
        result.table.variables.insert_or_assign(column.first, column.second);
        result.table.variable_names.push_back(column.first);
    };
    // A matrix m has no column called m, so its columns are found by the prefix "m_". The own test
    // stops a vector a from pulling an unrelated variable a_b forward to its place.
    for (const auto& name : item.variable_names()) {
        const bool own =
            std::any_of(made.begin(), made.end(), [&](const auto& column) { return column.first == name; });
        for (const auto& column : made)
            if (column.first == name || (!own && column.first.starts_with(name + "_"))) place(column);
    }
    // Columns that the name loop did not reach go to the end.
    for (const auto& column : made) place(column);
    for (const auto& column : arrays) result.array_columns.push_back(column.first);
    return result;
}

}  // namespace kaldex::convert
