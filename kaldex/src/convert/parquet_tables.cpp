// The flat tables that the Parquet conversions write, one builder per source kind.
#include <set>

#include "convert/parquet_columns.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/parquet_convert.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace {

/// A plain number as a one-element array of its own kind.
Array number_array(const Value& value) {
    // Integers keep a 64-bit integer type instead of passing through a double, which is exact only
    // up to 2^53. Callers must have checked is_number, as the default branch reads whatever is
    // left as a real.
    switch (value.kind()) {
        case ValueKind::Bool:
            return Array::from_vector(DType::Bool, std::vector<std::uint8_t>{value.as_bool()});
        case ValueKind::Int:
            return Array::from_vector(DType::Int64, std::vector<std::int64_t>{value.as_int()});
        case ValueKind::UInt:
            return Array::from_vector(DType::UInt64, std::vector<std::uint64_t>{value.as_uint()});
        case ValueKind::Complex:
            return Array::from_vector(DType::Complex128, std::vector<std::complex<double>>{value.as_complex()});
        default:
            return Array::from_doubles({value.as_real()});
    }
}

// A list becomes one entry per element, while a value that is neither array, number nor list, such
// as a text, becomes a single entry.
Array as_array(const Value& value) {
    if (value.is_array()) return value.as_array();
    if (value.is_number()) return number_array(value);
    if (value.is_list()) return Array::from_values(value.as_list());
    return Array::from_values({value});
}

VectorMap one_column(const std::string& name, Array values) {
    VectorMap columns;
    columns.insert_or_assign(name, std::move(values));
    return columns;
}

void require_variables(std::size_t count, const std::filesystem::path& path) {
    if (count == 0) fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(path));
}

/// The columns in the order of the MAT variables they came from; a split matrix x places x_0,
/// x_1 ... where x stood.
VectorMap in_variable_order(const VectorMap& made, const std::vector<std::string>& variable_names) {
    VectorMap ordered;
    // The first placing of a column wins, so a name reached both through its own variable and
    // through a prefix appears once, at the earlier position.
    const auto place = [&](const std::string& name) {
        if (!ordered.contains(name)) ordered.insert_or_assign(name, made.at(name));
    };
    for (const std::string& variable : variable_names) {
        if (made.contains(variable)) {
            place(variable);
            continue;
        }
        // No column has the variable's own name, so it was split or left out. For "x" this takes
        // "x_0" and "x_1", but also a separate variable "x_rate", which then moves up to this
        // place. The length test keeps the index of the underscore inside the name.
        for (const auto& [name, values] : made)
            if (name.size() > variable.size() && name.compare(0, variable.size(), variable) == 0 &&
                name[variable.size()] == '_')
                place(name);
    }
    // Columns that matched no variable go at the end, so reordering loses none.
    for (const auto& [name, values] : made) place(name);
    return ordered;
}

}  // namespace

// A one-element array counts whatever its shape, so a 1 x 1 matrix is a scalar. A one-element text
// array does not, and is handled as a column with one row.
bool _mat_value_is_scalar(const Value& value) {
    if (value.is_number()) return true;
    if (!value.is_array()) return false;
    const Array& a = value.as_array();
    return a.size() == 1 && (is_numeric(a.dtype()) || a.dtype() == DType::Bool);
}

VectorMap _mat_array_to_columns(const std::string& name, const Value& value) {
    const Array array = as_array(value);
    if (array.dtype() == DType::Object)
        fail(ErrorKind::WrongType,
             "Cannot store non-numeric MATLAB variable '" + name + "' (dtype=object) in Parquet.");
    // Dimensions of length 1 are dropped before the shape is judged: 1 x 500 becomes one column of
    // 500 rows, and 1 x 3 x 4 becomes a 3 x 4 matrix with the columns name_0 to name_3, three rows
    // each. A 0 x 0 array gives no columns.
    Shape squeezed;
    for (std::size_t d : array.shape())
        if (d != 1) squeezed.push_back(d);
    if (squeezed.size() <= 1) return one_column(name, array.reshape(Shape{array.size()}));
    if (squeezed.size() > 2)
        fail(ErrorKind::WrongType, "Cannot store MATLAB variable '" + name + "' with shape " + shape_form(squeezed) +
                                       " in a Parquet table (use 1-D / 2-D arrays or scalars).");
    const Array matrix = array.reshape(squeezed);
    VectorMap columns;
    for (std::size_t j = 0; j < squeezed[1]; ++j)
        columns.insert_or_assign(name + "_" + std::to_string(j), matrix.column(j));
    return columns;
}

VectorMap _mat_to_dataframe(const MatFile& item) {
    require_variables(item.n_variables(), item.path);
    VectorMap arrays, scalars;
    std::vector<std::string> left_out;
    for (const auto& [name, value] : item.variables) {
        if (value.is_struct()) {
            left_out.push_back(name);
        } else if (_mat_value_is_scalar(value)) {
            scalars.insert_or_assign(name, as_array(value).reshape(Shape{1}));
        } else if (value.is_array() || value.is_list()) {
            // One variable that does not fit a table is skipped instead of ending the conversion.
            // The columns are built in full before the first is stored, so a failing variable
            // leaves none behind. The skipped names are reported only if nothing can be written.
            try {
                for (auto& [column, values] : _mat_array_to_columns(name, value))
                    arrays.insert_or_assign(column, values);
            } catch (const Error&) {
                left_out.push_back(name);
            }
        } else {
            left_out.push_back(name);
        }
    }
    if (arrays.empty() && scalars.empty())
        fail(ErrorKind::InvalidValue,
             "No Parquet-compatible variables in " + path_text(item.path) + ". Skipped: " + list_form(left_out));
    // Arrays alone set the row count, and scalars are repeated to match: a 500-entry x and a
    // scalar gain give 500 rows with gain in each. With scalars only, the table has one row.
    const std::size_t rows = arrays.empty() ? 1 : convert::equal_length(arrays, "MATLAB arrays", item.path);
    VectorMap made = arrays;
    // A column made from an array takes precedence: if matrix x already produced "x_0", a scalar
    // named "x_0" is not added.
    for (const auto& [name, one] : scalars)
        if (!made.contains(name)) made.insert_or_assign(name, convert::repeated_element(one, rows));
    // made holds the array columns first and the scalars after them, so the order of the MAT file
    // has to be restored here.
    return in_variable_order(made, item.variable_names());
}

VectorMap _datafile_to_dataframe(const ParquetDataFile& item) {
    require_variables(item.variable_names.size(), item.path);
    VectorMap columns;
    for (const std::string& name : item.variable_names) {
        const Array& a = item.variables.at(name);
        // Flattened to one dimension, so a 500 x 1 dataset gives 500 rows and a 3 x 4 one gives
        // 12.
        columns.insert_or_assign(name, a.reshape(Shape{a.size()}));
    }
    // Called for its check alone; the row count it returns is not needed.
    convert::equal_length(columns, "Variables", item.path);
    return columns;
}

VectorMap _csv_to_dataframe(const CsvDataFile& item) {
    require_variables(item.variable_names.size(), item.path);
    VectorMap columns;
    // Columns are taken as read, with no flattening or length check, so item must already hold
    // columns of equal length.
    for (const std::string& name : item.variable_names) columns.insert_or_assign(name, item.variables.at(name));
    return columns;
}

VectorMap _raw_signal_to_dataframe(const RawSignalFile& item, const std::optional<std::string>& signal_name) {
    const std::size_t rows = item.n_samples();
    VectorMap columns;
    // The signal must hold exactly n_samples entries for this reshape. Its name should differ from
    // "fs", "dt" and "T", since insert_or_assign replaces a column of the same name.
    columns.insert_or_assign(signal_name.value_or(file_stem(item.path)), item.signal.reshape(Shape{rows}));
    // A table has no place for single values beside its columns, so fs, dt and T are each repeated
    // on all rows; 1000 samples give three columns of 1000 equal entries.
    columns.insert_or_assign("fs", Array::from_doubles(std::vector<double>(rows, item.fs)));
    columns.insert_or_assign("dt", Array::from_doubles(std::vector<double>(rows, item.dt())));
    columns.insert_or_assign("T", Array::from_doubles(std::vector<double>(rows, item.T())));
    return columns;
}

}  // namespace kaldex
