// MAT files written as HDF5: every variable in "/variables", structs as groups.
#include <ostream>

#include "convert/hdf5_destination.h"
#include "convert/hdf5_mat_variables.h"
#include "convert/mat_outputs.h"
#include "convert/number_scalar.h"
#include "hdf5/handles.h"
#include "hdf5/table_writer.h"
#include "hdf5/utf8.h"
#include "hdf5/write_data.h"
#include "kaldex/convert_hdf5.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace convert {

namespace {

// Turns the variables of a MAT file into HDF5 members inside one output file.
// convert_mat_file_to_hdf5 checks and reads the source, then hands the MatFile to
// write_mat_to_hdf5, which opens the output and fills it in the write_hdf5_file callback. From
// there write_mat_members passes the variables to write_mat_member, which picks a storage form by
// the kind of value and calls itself for struct fields. Member names are made safe for HDF5 first,
// so the original spelling is handed along with them.
void write_text(hid_t group, const std::string& name, const std::string& original, const std::string& text) {
    h5::write_texts(group, name, {text}, Hdf5Compression::none(), true);
    const h5::Dataset dataset(H5Dopen2(group, name.c_str(), H5P_DEFAULT), "Unable to open dataset '" + name + "'");
    h5::write_attribute(dataset.get(), "original_name", original);
    h5::write_attribute(dataset.get(), "kind", "string");
}

}  // namespace

/// The list as one array when every element is a number or boolean: booleans stay booleans,
/// integers become 64-bit integers, any real makes them reals, any complex number complex.
std::optional<Array> list_array(const List& list) {
    // An empty list has no element to take a type from, so write_mat_member stores it as an empty
    // list of strings.
    if (list.empty()) return std::nullopt;
    // The widest kind seen decides the array type. The comparison below relies on ValueKind being
    // declared in widening order, from Bool through Int and reals to Complex, so reordering that
    // enum would change the result.
    ValueKind widest = ValueKind::Bool;
    for (const Value& element : list) {
        if (!element.is_number()) return std::nullopt;
        if (element.kind() > widest) widest = element.kind();
    }
    if (widest == ValueKind::Bool) {
        std::vector<std::uint8_t> flags;
        for (const Value& element : list) flags.push_back(element.as_bool() ? 1 : 0);
        return Array::from_vector(DType::Bool, std::move(flags));
    }
    if (widest == ValueKind::Int) {
        std::vector<std::int64_t> numbers;
        // Booleans mixed with integers count as 0 or 1: {true, 7} gives 1, 7.
        for (const Value& element : list)
            numbers.push_back(element.kind() == ValueKind::Bool ? element.as_bool() : element.as_int());
        return Array::from_vector(DType::Int64, std::move(numbers));
    }
    if (widest == ValueKind::Complex) {
        std::vector<std::complex<double>> numbers;
        // Elements that are not complex get a zero imaginary part, so {2, 1+3i} gives 2+0i, 1+3i.
        for (const Value& element : list)
            numbers.push_back(element.kind() == ValueKind::Complex ? element.as_complex() : element.to_double());
        return Array::from_vector(DType::Complex128, std::move(numbers));
    }
    // The widest kind left is a real: {true, 2, 0.5} gives 1.0, 2.0, 0.5.
    std::vector<double> numbers;
    for (const Value& element : list) numbers.push_back(element.to_double());
    return Array::from_doubles(std::move(numbers));
}

// The branches are tried in order and the last one takes whatever the others leave, so a new kind
// of value ends up as text unless it gets a branch before it.
void write_mat_member(hid_t group, const std::string& original, const Value& value,
                      const Hdf5Compression& compression) {
    const std::string name = _safe_h5_name(original);
    if (value.is_struct()) {
        const h5::Group child = h5::create_ordered_group(group, name);
        h5::write_attribute(child.get(), "kind", "struct");
        h5::write_attribute(child.get(), "original_name", original);
        // Fields recurse into the new group, so nested structs become nested groups; a struct
        // without fields leaves an empty group with its two attributes.
        for (const auto& [field, member] : value.as_struct()) write_mat_member(child.get(), field, member, compression);
    } else if (value.is_list()) {
        if (std::optional<Array> array = list_array(value.as_list())) {
            h5::write_variable(group, name, original, *array, compression);
            return;
        }
        std::vector<std::string> texts;
        // One element that is not a number turns the whole list into text: for {"a", 3} the 3 is
        // stored as a string too.
        for (const Value& element : value.as_list()) texts.push_back(h5::stored_text(element));
        h5::write_texts(group, name, texts, compression);
        // The texts were written by name, so the dataset is opened again to attach the attributes.
        const h5::Dataset dataset(H5Dopen2(group, name.c_str(), H5P_DEFAULT), "Unable to open dataset '" + name + "'");
        h5::write_attribute(dataset.get(), "original_name", original);
        h5::write_attribute(dataset.get(), "kind", "string");
    } else if (value.is_array()) {
        h5::write_variable(group, name, original, value.as_array(), compression);
    } else if (std::optional<Array> number = number_scalar(value)) {
        h5::write_variable(group, name, original, *number, compression);
    } else {
        write_text(group, name, original, h5::stored_text(value));  // texts, byte strings, absent values
    }
}

void write_mat_members(hid_t group, const MatFile& item, const Hdf5Compression& compression) {
    for (const auto& [name, value] : item.variables) write_mat_member(group, name, value, compression);
}

}  // namespace convert

fs::path write_mat_to_hdf5(const MatFile& item, const std::optional<fs::path>& output, const Hdf5Writing& writing) {
    // Checked before the output is opened, so a MAT file without variables fails without touching
    // the destination.
    if (item.variables.empty()) fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(item.path));
    OutputFile out = convert::open_hdf5_output(item.path, output, writing.compression, writing.overwrite);
    convert::write_hdf5_file(out, [&](hid_t file, hid_t root) {
        convert::write_source_attributes(root, "Variables converted from a MATLAB .mat file", "mat", item.path);
        h5::write_attribute(root, "mat_format", item.format);
        h5::write_attribute(root, "n_variables", static_cast<std::int64_t>(item.n_variables()));
        const h5::Group variables = h5::create_ordered_group(file, "variables");
        convert::write_mat_members(variables.get(), item, writing.compression);
        // The list keeps the names as the MAT file has them, while the members of "/variables"
        // carry the safe names.
        h5::write_texts(file, "variable_names", item.variable_names(), Hdf5Compression::none());
    });
    // The target can differ from the requested path, since open_hdf5_output replaces a foreign
    // extension with ".h5".
    return out.target();
}

fs::path convert_mat_file_to_hdf5(const fs::path& mat_file, const fs::path& destination, const Hdf5Writing& writing,
                                  bool verbose, bool register_vectors, std::ostream& out) {
    convert::require_file(mat_file, "MATLAB .mat file not found: ");
    std::string ext = mat_file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The extension is compared in lower case, so "A.MAT" is accepted.
    if (ext != ".mat") fail(ErrorKind::InvalidValue, "Expected a .mat file, got: " + path_text(mat_file));
    const MatFile item = read_mat_file(mat_file, register_vectors);
    const fs::path target = write_mat_to_hdf5(item, convert::single_file_output(mat_file, destination), writing);
    if (verbose) {
        out << "Source MATLAB file        : " << path_text(mat_file) << '\n'
            << "Destination HDF5          : " << path_text(target) << '\n'
            << "  format    : " << item.format << '\n'
            << "  variables : " << item.n_variables() << '\n'
            << "  names     : " << list_form(item.variable_names()) << '\n';
    }
    return target;
}

}  // namespace kaldex
