/*
 * Decodes HDF5 elements in memory into Kaldex values by walking the type alongside the bytes.
 * decode_element picks a decoder by type class, and compounds, fixed arrays and sequences call
 * back into decode_element or decode_elements for their parts, so nesting follows the type. Plain
 * numbers in bulk are copied in one block instead. Nothing here frees the memory that HDF5
 * allocated for strings and sequences; that stays with the owner of the buffer.
 */
#include "hdf5/elements.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hdf5/handles.h"
#include "hdf5/types.h"
#include "hdf5/utf8.h"

namespace kaldex::h5 {

namespace {

template <class T>
T load(const unsigned char* bytes) {
    // Copied rather than read through a cast pointer, because an element inside a record may lie
    // at an address not aligned for T.
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

Value decode_integer(hid_t type, const unsigned char* p) {
    const bool is_signed = H5Tget_sign(type) == H5T_SGN_2;
    switch (H5Tget_size(type)) {
        case 1:
            return is_signed ? Value(load<std::int8_t>(p)) : Value(unsigned{load<std::uint8_t>(p)});
        case 2:
            return is_signed ? Value(load<std::int16_t>(p)) : Value(unsigned{load<std::uint16_t>(p)});
        case 4:
            return is_signed ? Value(load<std::int32_t>(p)) : Value(load<std::uint32_t>(p));
        case 8:
            return is_signed ? Value(static_cast<long long>(load<std::int64_t>(p)))
                             : Value(static_cast<unsigned long long>(load<std::uint64_t>(p)));
        default:
            // A width with no matching integer type keeps its raw bytes instead of failing.
            return Value(Bytes{std::string(reinterpret_cast<const char*>(p), H5Tget_size(type))});
    }
}

Value decode_float(hid_t type, const unsigned char* p) {
    switch (H5Tget_size(type)) {
        case 2:
            // The value is widened to double, and the type given beside it records that it was
            // stored as a half.
            return Value(float16_to_double(load<Float16Bits>(p)), DType::Float16);
        case 4:
            return Value(static_cast<double>(load<float>(p)), DType::Float32);
        case 8:
            return Value(load<double>(p));
        default:
            // Extended precision is rounded to double. Where long double is 8 bytes wide, the case
            // above has already taken it.
            if (H5Tget_size(type) == sizeof(long double)) return Value(static_cast<double>(load<long double>(p)));
            return Value(Bytes{std::string(reinterpret_cast<const char*>(p), H5Tget_size(type))});
    }
}

std::string string_bytes(hid_t type, const unsigned char* p) {
    if (is_variable_string(type)) {
        const char* text = load<const char*>(p);
        // The element is a pointer to text held elsewhere, so the characters are copied out. A
        // null pointer gives an empty string.
        return text ? std::string(text) : std::string();
    }
    const std::size_t size = H5Tget_size(type);
    std::string_view raw(reinterpret_cast<const char*>(p), size);
    // Null-terminated text ends at its first NUL, or takes the full size if there is none. Other
    // paddings lose only the NULs at the end, so a null-padded "a\0b\0\0" keeps its inner NUL, and
    // padding spaces stay.
    if (H5Tget_strpad(type) == H5T_STR_NULLTERM) raw = raw.substr(0, raw.find('\0'));
    while (!raw.empty() && raw.back() == '\0') raw.remove_suffix(1);
    return std::string(raw);
}

Value decode_enum(hid_t type, const unsigned char* p) {
    // The member's name decides, not its number, so the result does not depend on how the two
    // members are numbered.
    if (classify(type).element_class == ElementClass::Bool) {
        char name[8] = {};
        if (H5Tenum_nameof(type, p, name, sizeof name) < 0) {
            H5Eclear2(H5E_DEFAULT);
            return Value(false);  // a value outside the two members; numpy reads it as nonzero
        }
        return Value(std::string(name) == "TRUE");
    }
    // Other enums give the integer beneath, and the member's name is not kept.
    Datatype base(H5Tget_super(type), "Unable to read an enum's base type");
    return decode_integer(base.get(), p);
}

Value decode_compound(hid_t type, const unsigned char* p) {
    const ElementInfo info = classify(type);
    if (info.element_class == ElementClass::Complex) {
        // The parts are read from offset 0 and right after the first part, not from member
        // offsets, so classify must report Complex only for two adjacent floats or doubles.
        if (info.dtype == DType::Complex64)
            return Value(std::complex<double>(load<float>(p), load<float>(p + sizeof(float))), DType::Complex64);
        return Value(std::complex<double>(load<double>(p), load<double>(p + sizeof(double))));
    }
    Struct fields;
    const int n = H5Tget_nmembers(type);
    if (n < 0) raise("Unable to read a compound type");
    for (unsigned i = 0; i < static_cast<unsigned>(n); ++i) {
        Datatype member(H5Tget_member_type(type, i), "Unable to read a compound member type");
        // Offsets count from the start of this record, so padding between members is skipped. If
        // two members came out with the same name, the later value would replace the earlier.
        fields.insert_or_assign(member_name(type, i), decode_element(member.get(), p + H5Tget_member_offset(type, i)));
    }
    return Value(std::move(fields));
}

Value decode_fixed_array(hid_t type, const unsigned char* p) {
    const int rank = H5Tget_array_ndims(type);
    if (rank < 0) raise("Unable to read an array type");
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    if (H5Tget_array_dims2(type, dims.data()) < 0) raise("Unable to read an array type");
    Datatype base(H5Tget_super(type), "Unable to read an array's base type");
    Shape shape(dims.begin(), dims.end());
    // The elements are decoded as one run and given the array's own dimensions, so a 2 by 3 array
    // takes 6 elements from p.
    return Value(decode_elements(base.get(), p, element_count(shape), shape));
}

Value decode_sequence(hid_t type, const unsigned char* p) {
    const auto sequence = load<hvl_t>(p);
    Datatype base(H5Tget_super(type), "Unable to read a sequence's base type");
    // A sequence without data still goes through decode_elements with its base type, so an empty
    // sequence of numbers keeps its element type. With a count of 0 the null pointer is not read.
    if (!sequence.p) return Value(decode_elements(base.get(), nullptr, 0, Shape{0}));
    return Value(
        decode_elements(base.get(), static_cast<const unsigned char*>(sequence.p), sequence.len, Shape{sequence.len}));
}

template <class T>
Array copy_numbers(DType dtype, const unsigned char* p, std::size_t count, Shape shape) {
    std::vector<T> values(count);
    // The test matters for empty sequences, which arrive with a null pointer that memcpy must not
    // be given even for zero bytes.
    if (count) std::memcpy(values.data(), p, count * sizeof(T));
    return Array::from_vector(dtype, std::move(values), std::move(shape));
}

}  // namespace

Value decode_element(hid_t type, const unsigned char* p) {
    switch (H5Tget_class(type)) {
        case H5T_INTEGER:
            return decode_integer(type, p);
        case H5T_FLOAT:
            return decode_float(type, p);
        case H5T_STRING:
            return Value(decode_utf8(string_bytes(type, p)));
        case H5T_ENUM:
            return decode_enum(type, p);
        case H5T_COMPOUND:
            return decode_compound(type, p);
        case H5T_ARRAY:
            return decode_fixed_array(type, p);
        case H5T_VLEN:
            return decode_sequence(type, p);
        case H5T_BITFIELD: {
            // A bit field has no sign, so an integer result is rebuilt as unsigned. An odd width
            // comes back as raw bytes and passes through.
            const Value v = decode_integer(type, p);
            return v.kind() == ValueKind::Int ? Value(static_cast<unsigned long long>(v.as_int())) : v;
        }
        default:
            return Value(Bytes{std::string(reinterpret_cast<const char*>(p), H5Tget_size(type))});
    }
}

Array decode_elements(hid_t type, const unsigned char* p, std::size_t count, Shape shape) {
    const ElementInfo info = classify(type);
    // The block copy needs stored and Kaldex elements of the same width. Numbers of another width,
    // and halves, go through decode_element one by one below.
    if (info.element_class == ElementClass::Number && H5Tget_size(type) == item_size(info.dtype) &&
        info.dtype != DType::Float16) {
        return visit_fixed_dtype(info.dtype, [&](auto tag) {
            return copy_numbers<storage_t<decltype(tag)::value>>(info.dtype, p, count, std::move(shape));
        });
    }
    std::vector<Value> values;
    values.reserve(count);
    const std::size_t size = H5Tget_size(type);
    // The step is the type's full size, so padding at the end of a record is stepped over too.
    for (std::size_t i = 0; i < count; ++i) values.push_back(decode_element(type, p + i * size));
    return Array::from_values(std::move(values), std::move(shape));
}

}  // namespace kaldex::h5
