#pragma once
// How HDF5 element types map to Kaldex element types, and the memory types used to read and
// write them (16-bit floats, complex pairs, enum booleans, UTF-8 strings).

#include <hdf5.h>

#include <string>

#include "hdf5/handles.h"
#include "kaldex/dtype.h"

namespace kaldex::h5 {

/// What the elements of a stored type become.
enum class ElementClass {
    Number,     // integer or float of a width Kaldex has: read straight into that DType
    Bool,       // an enum with members FALSE and TRUE (the usual HDF5 boolean)
    Enum,       // any other enum: its base integers, as stored
    Complex,    // a compound of two floats of one width named r/i, re/im or real/imag
    Text,       // fixed- or variable-length strings
    Reference,  // object or region references, kept as their stored bytes
    Other,      // compounds, arrays, sequences, opaque data: decoded element by element
};

struct ElementInfo {
    ElementClass element_class = ElementClass::Other;
    DType dtype = DType::Object;  // for Number, Bool, Enum and Complex
};

/// Classifies a stored (file or memory) type.
ElementInfo classify(hid_t type);

/// The memory type that a Number, Bool or Complex element of dtype is read into and written
/// from (owned copies, so callers close every result the same way). For Complex the member
/// names of the stored type are kept, since HDF5 converts compound members by name.
Datatype memory_type(DType dtype);
Datatype complex_memory_type(DType dtype, const std::string& real_name = "r", const std::string& imag_name = "i");
/// A little-endian IEEE binary16 type (HDF5 1.10 has none predefined).
Datatype half_float_type();
/// An enum of unsigned 8-bit integers with FALSE = 0 and TRUE = 1.
Datatype bool_enum_type();
/// A variable-length string type in the given character set.
Datatype vlen_string_type(H5T_cset_t cset = H5T_CSET_UTF8);

/// Names of a compound type's two members (for the complex check and the complex memory type).
std::string member_name(hid_t compound, unsigned index);

/// Whether every compound member of type (at any depth) lies inside its compound, as HDF5
/// requires when it builds one; a damaged file can break that, and HDF5 would then convert
/// beyond the buffer.
bool layout_is_sound(hid_t type);

/// Whether a string type is variable-length.
bool is_variable_string(hid_t type);

/// The element-type name the listing shows for a stored type ("float64", "bool", "object", ...).
std::string stored_dtype_name(hid_t type);

}  // namespace kaldex::h5
