// The derived views of a MAT record: scalar parameters, array variables and dotted paths.
#include <string_view>

#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/mat.h"

namespace kaldex {

namespace {

// Empty parts are kept: "a..b" gives "a", "" and "b", and an empty name gives one empty part. The
// result therefore has at least one element, which get_mat_variable() relies on when it calls
// front().
std::vector<std::string> split_dotted(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = name.find('.', start)) != std::string::npos; start = dot + 1)
        parts.push_back(name.substr(start, dot - start));
    parts.push_back(name.substr(start));
    return parts;
}

/// The plain number a variable stands for, when it is a scalar parameter.
std::optional<Value> scalar_number(const Value& value) {
    if (value.is_number()) return value;
    if (!value.is_array()) return std::nullopt;
    const Array& array = value.as_array();
    // The element count decides, not the shape, so a 1x1 matrix counts as a scalar. The test comes
    // before at(0), which needs an element to exist.
    if (array.size() != 1 || !(is_numeric(array.dtype()) || array.dtype() == DType::Bool)) return std::nullopt;
    return array.at(0);
}

// Passing false keeps a mere query by path from leaving an entry in the store. Each such query
// reads the file anew.
MatFile read_unregistered(const std::filesystem::path& path) {
    return read_mat_file(path, false);
}

}  // namespace

ValueMap MatFile::scalar_parameters() const {
    ValueMap out;
    for (const auto& [name, value] : variables)
        if (auto number = scalar_number(value)) out.insert_or_assign(name, std::move(*number));
    return out;
}

// Arrays of one element are left to scalar_parameters(), which takes the numeric and Bool ones. An
// empty array appears in neither view.
ValueMap MatFile::array_variables() const {
    ValueMap out;
    for (const auto& [name, value] : variables)
        if (value.is_array() && value.as_array().size() > 1) out.insert_or_assign(name, value);
    return out;
}

Value MatFile::get(const std::string& name) const {
    return get_mat_variable(name, *this);
}

std::vector<std::string> list_mat_variables(const MatFile& file) {
    return file.variable_names();
}
std::vector<std::string> list_mat_variables(const std::filesystem::path& path) {
    return list_mat_variables(read_unregistered(path));
}

ValueMap list_mat_parameters(const MatFile& file) {
    return file.scalar_parameters();
}
ValueMap list_mat_parameters(const std::filesystem::path& path) {
    return list_mat_parameters(read_unregistered(path));
}

// Walks one struct level per part: "s.a.b" finds s among the variables, then a in s, then b in
// that. Since the name is split first, a variable whose own name holds a dot cannot be reached
// here.
Value get_mat_variable(const std::string& name, const MatFile& file) {
    const std::vector<std::string> parts = split_dotted(name);
    const Value* current = file.variables.find(parts.front());
    if (!current)
        fail(ErrorKind::Key,
             "Variable '" + parts.front() + "' not found. Available: " + list_form(file.variable_names()));
    // The path walked so far, for the error text: if "s.a.x" fails at x, the message names the
    // struct 's.a'.
    std::string reached = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!current->is_struct())
            fail(ErrorKind::WrongType, "Cannot resolve field '" + parts[i] + "' on non-struct value of type " +
                                           value_kind_name(current->kind()));
        const Struct& fields = current->as_struct();
        const Value* next = fields.find(parts[i]);
        if (!next)
            fail(ErrorKind::Key, "Field '" + parts[i] + "' not found in struct '" + reached +
                                     "'. Available fields: " + list_form(fields.keys()));
        current = next;
        reached += "." + parts[i];
    }
    return *current;
}

// The record read here is a temporary that ends with this statement; the result is returned by
// value and so outlives it.
Value get_mat_variable(const std::string& name, const std::filesystem::path& path) {
    return get_mat_variable(name, read_unregistered(path));
}

}  // namespace kaldex
