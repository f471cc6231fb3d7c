/*
 * Translates between HDF5 types and the library's element types, in both directions. classify
 * sorts a stored type into an element class and dtype, passing integers, floats, enums and
 * compounds to their own helpers. Types that fit no class give a default ElementInfo, which
 * callers have to handle. memory_type and its builders go the other way and return types for the
 * caller to own. layout_is_sound and stored_dtype_name inspect a file's type without reading any
 * data.
 */
#include "hdf5/types.h"

#include <array>
#include <cstring>
#include <utility>

namespace kaldex::h5 {

namespace {

// Sizes are in bytes. When known comes back false the returned Object is only a filler, so callers
// must test known before using it.
DType integer_dtype(std::size_t size, bool is_signed, bool& known) {
    known = true;
    switch (size) {
        case 1:
            return is_signed ? DType::Int8 : DType::UInt8;
        case 2:
            return is_signed ? DType::Int16 : DType::UInt16;
        case 4:
            return is_signed ? DType::Int32 : DType::UInt32;
        case 8:
            return is_signed ? DType::Int64 : DType::UInt64;
        default:
            known = false;
            return DType::Object;
    }
}

DType float_dtype(std::size_t size, bool& known) {
    known = true;
    switch (size) {
        case 2:
            return DType::Float16;
        case 4:
            return DType::Float32;
        case 8:
            return DType::Float64;
        default:
            known = false;
            return DType::Object;  // long double and odd widths
    }
}

ElementInfo classify_integer(hid_t type) {
    bool known = false;
    // Only width and sign matter here, not byte order: a big-endian 4-byte signed integer is
    // Int32. A 3-byte integer has no dtype and gives the default ElementInfo.
    const DType d = integer_dtype(H5Tget_size(type), H5Tget_sign(type) == H5T_SGN_2, known);
    return known ? ElementInfo{ElementClass::Number, d} : ElementInfo{};
}

ElementInfo classify_float(hid_t type) {
    bool known = false;
    const DType d = float_dtype(H5Tget_size(type), known);
    return known ? ElementInfo{ElementClass::Number, d} : ElementInfo{};
}

bool is_bool_enum(hid_t type) {
    // Exactly two members are required, so an enum of FALSE, TRUE and a third name stays an
    // ordinary enum.
    if (H5Tget_nmembers(type) != 2) return false;
    int value = 0;
    // Looking a name up fails quietly for enums without it (the caller holds QuietErrors).
    if (H5Tenum_valueof(type, "FALSE", &value) < 0) {
        // Removes the failed lookup from HDF5's error stack, as a missing name is an expected
        // answer here and not an error.
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    if (H5Tenum_valueof(type, "TRUE", &value) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    return true;
}

ElementInfo classify_enum(hid_t type) {
    Datatype base(H5Tget_super(type), "Unable to read an enum's base type");
    ElementInfo info = classify_integer(base.get());
    // The base width is settled first, so an enum over an integer of unsupported width is rejected
    // even if its members are FALSE and TRUE.
    if (info.element_class != ElementClass::Number) return {};
    // Enum values are only ever compared, so any base read as stored is fine; booleans are
    // recognised by their member names, whatever the base width.
    if (is_bool_enum(type)) return {ElementClass::Bool, DType::Bool};
    return {ElementClass::Enum, info.dtype};
}

bool is_complex_pair(const std::string& re, const std::string& im) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> names{
        {{"r", "i"}, {"re", "im"}, {"real", "imag"}, {"real", "imaginary"}}};
    for (const auto& [r, i] : names) {
        // Both names must come from the same pair, in this order and case: "r" with "imag" is no
        // match, nor is "i" before "r".
        if (re == r && im == i) return true;
    }
    return false;
}

ElementInfo classify_compound(hid_t type) {
    if (H5Tget_nmembers(type) != 2) return {};
    Datatype re(H5Tget_member_type(type, 0), "Unable to read a compound member type");
    Datatype im(H5Tget_member_type(type, 1), "Unable to read a compound member type");
    if (H5Tget_class(re.get()) != H5T_FLOAT || H5Tget_class(im.get()) != H5T_FLOAT) return {};
    const std::size_t size = H5Tget_size(re.get());
    if (size != H5Tget_size(im.get()) || (size != 4 && size != 8)) return {};
    // The two parts must be adjacent. Two 4-byte floats at offsets 0 and 4 make a Complex64, while
    // offsets 0 and 8 leave a gap and are not taken as complex.
    if (H5Tget_member_offset(type, 0) != 0 || H5Tget_member_offset(type, 1) != size) return {};
    if (!is_complex_pair(member_name(type, 0), member_name(type, 1))) return {};
    return {ElementClass::Complex, size == 4 ? DType::Complex64 : DType::Complex128};
}

// The predefined H5T ids belong to the library, so callers get a copy that they can change and
// close.
Datatype copy_type(hid_t type) {
    return Datatype(H5Tcopy(type), "Unable to copy an HDF5 type");
}

}  // namespace

std::string member_name(hid_t compound, unsigned index) {
    char* raw = H5Tget_member_name(compound, index);
    if (!raw) raise("Unable to read a compound member name");
    std::string name(raw);
    // HDF5 allocated the name, so its own H5free_memory has to release it, after the copy into the
    // string.
    H5free_memory(raw);
    return name;
}

// Descends through arrays, variable-length types and compound members, and checks that each
// compound member lies inside its parent. Failed queries of a base or member type return false
// here rather than throwing.
bool layout_is_sound(hid_t type) {
    const H5T_class_t cls = H5Tget_class(type);
    if (cls == H5T_ARRAY || cls == H5T_VLEN) {
        const hid_t base = H5Tget_super(type);
        if (base < 0) return false;
        const Datatype owned(base, "Unable to read a base type");
        return layout_is_sound(owned.get());
    }
    if (cls != H5T_COMPOUND) return true;
    const int members = H5Tget_nmembers(type);
    const std::size_t size = H5Tget_size(type);
    if (members < 0) return false;
    for (unsigned i = 0; i < static_cast<unsigned>(members); ++i) {
        const hid_t member_id = H5Tget_member_type(type, i);
        if (member_id < 0) return false;
        const Datatype member(member_id, "Unable to read a compound member type");
        const std::size_t offset = H5Tget_member_offset(type, i), member_size = H5Tget_size(member.get());
        // The offset is tested before the subtraction, which is unsigned and would wrap. In an
        // 8-byte compound, a 4-byte member at offset 4 fits; at offset 6 it fails because 4
        // exceeds 8 - 6 = 2; offset 12 is refused before 8 - 12 is computed.
        if (member_size == 0 || offset > size || member_size > size - offset || !layout_is_sound(member.get()))
            return false;
    }
    return true;
}

bool is_variable_string(hid_t type) {
    // The HDF5 call can answer yes, no or failure, and a negative failure code turned straight
    // into a bool would read as true.
    return check_tri(H5Tis_variable_str(type), "Unable to inspect a string type");
}

ElementInfo classify(hid_t type) {
    switch (H5Tget_class(type)) {
        case H5T_INTEGER:
            return classify_integer(type);
        case H5T_FLOAT:
            return classify_float(type);
        case H5T_ENUM:
            return classify_enum(type);
        case H5T_COMPOUND:
            return classify_compound(type);
        case H5T_STRING:
            return {ElementClass::Text, DType::Text};
        case H5T_REFERENCE:
            return {ElementClass::Reference, DType::Object};
        // Arrays, variable-length sequences, opaque data and bit fields end up here, with no dtype
        // of their own.
        default:
            return {};
    }
}

Datatype half_float_type() {
    Datatype t = copy_type(H5T_IEEE_F32LE);
    // Sign at bit 15, five exponent bits from bit 10, ten mantissa bits from bit 0. The fields
    // must be moved before the size is cut to 2 bytes, because the 32-bit positions would not fit
    // in 16 bits and HDF5 would refuse the size.
    check(H5Tset_fields(t.get(), 15, 10, 5, 0, 10), "Unable to build a 16-bit float type");
    check(H5Tset_size(t.get(), 2), "Unable to build a 16-bit float type");
    // Replaces the bias of 127 inherited from the 32-bit type. With 15, the value 1.0 has exponent
    // field 15 and is stored as 0x3C00.
    check(H5Tset_ebias(t.get(), 15), "Unable to build a 16-bit float type");
    return t;
}

Datatype bool_enum_type() {
    Datatype t(H5Tenum_create(H5T_NATIVE_UINT8), "Unable to build a boolean type");
    // H5Tenum_insert reads a value of the base type's width through the pointer, so these must be
    // 8-bit like the base. The member names are the ones is_bool_enum looks for, so written
    // booleans are recognised on reading.
    const std::uint8_t no = 0, yes = 1;
    check(H5Tenum_insert(t.get(), "FALSE", &no), "Unable to build a boolean type");
    check(H5Tenum_insert(t.get(), "TRUE", &yes), "Unable to build a boolean type");
    return t;
}

// HDF5 matches compound members by name, so reading a file whose parts are "re" and "im" needs
// those names passed here. Any dtype other than Complex64 is built with doubles.
Datatype complex_memory_type(DType dtype, const std::string& real_name, const std::string& imag_name) {
    const bool single = dtype == DType::Complex64;
    const std::size_t part = single ? sizeof(float) : sizeof(double);
    Datatype t(H5Tcreate(H5T_COMPOUND, 2 * part), "Unable to build a complex type");
    const hid_t part_type = single ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    check(H5Tinsert(t.get(), real_name.c_str(), 0, part_type), "Unable to build a complex type");
    // The imaginary part follows directly: offset 4 of 8 bytes for Complex64, offset 8 of 16 for
    // Complex128.
    check(H5Tinsert(t.get(), imag_name.c_str(), part, part_type), "Unable to build a complex type");
    return t;
}

Datatype vlen_string_type(H5T_cset_t cset) {
    Datatype t = copy_type(H5T_C_S1);
    // Makes each element a pointer to a terminated string, so a buffer of this type is an array of
    // char pointers and not of characters.
    check(H5Tset_size(t.get(), H5T_VARIABLE), "Unable to build a string type");
    check(H5Tset_cset(t.get(), cset), "Unable to build a string type");
    return t;
}

Datatype memory_type(DType dtype) {
    switch (dtype) {
        case DType::Bool:
            return bool_enum_type();
        case DType::Int8:
            return copy_type(H5T_NATIVE_INT8);
        case DType::Int16:
            return copy_type(H5T_NATIVE_INT16);
        case DType::Int32:
            return copy_type(H5T_NATIVE_INT32);
        case DType::Int64:
        case DType::DateTime:
        case DType::TimeDelta:
            // Times travel as plain 64-bit integers; the type itself does not record that they are
            // times or in which unit.
            return copy_type(H5T_NATIVE_INT64);
        case DType::UInt8:
            return copy_type(H5T_NATIVE_UINT8);
        case DType::UInt16:
            return copy_type(H5T_NATIVE_UINT16);
        case DType::UInt32:
            return copy_type(H5T_NATIVE_UINT32);
        case DType::UInt64:
            return copy_type(H5T_NATIVE_UINT64);
        case DType::Float16:
            return half_float_type();
        case DType::Float32:
            return copy_type(H5T_NATIVE_FLOAT);
        case DType::Float64:
            return copy_type(H5T_NATIVE_DOUBLE);
        case DType::Complex64:
        case DType::Complex128:
            return complex_memory_type(dtype);
        case DType::Object:
        case DType::Text:
            return vlen_string_type();
    }
    // Reached only by a value that none of the cases handles. The switch has no default, so a
    // compiler can warn when a new dtype is left out.
    fail(ErrorKind::Unsupported, "No HDF5 type for this element type");
}

std::string stored_dtype_name(hid_t type) {
    const ElementInfo info = classify(type);
    switch (info.element_class) {
        case ElementClass::Number:
        case ElementClass::Bool:
        case ElementClass::Enum:
        case ElementClass::Complex:
            return dtype_name(info.dtype);
        case ElementClass::Text:
            if (is_variable_string(type)) return "object";
            // Widths in these names are in bits: a fixed string of 10 bytes is "bytes80".
            return "bytes" + std::to_string(8 * H5Tget_size(type));
        case ElementClass::Reference:
            return "object";
        case ElementClass::Other:
            break;
    }
    const H5T_class_t cls = H5Tget_class(type);
    // Tested before the size is used, because the size of a variable-length type says nothing
    // about how much data an element holds.
    if (cls == H5T_VLEN) return "object";
    // Floats whose width has no dtype keep a telling name, so a 16-byte one is "float128".
    // Whatever remains is named by size alone: a 12-byte compound is "void96".
    if (cls == H5T_FLOAT) return "float" + std::to_string(8 * H5Tget_size(type));
    return "void" + std::to_string(8 * H5Tget_size(type));
}

}  // namespace kaldex::h5
