#pragma once
// Element-by-element decoding of HDF5 data already read into memory: compound records,
// fixed arrays, variable-length sequences, references and other types that have no Kaldex
// element type of their own.

#include <hdf5.h>

#include <cstddef>

#include "kaldex/value.h"

namespace kaldex::h5 {

/// Decodes one element of memory_type (a native type, as H5Tget_native_type gives) stored at
/// bytes: integers and floats as numbers, enum booleans as booleans, other enums as their
/// integers, complex pairs as complex numbers, strings as decoded text, compounds as structs
/// (member name to value, in member order), fixed arrays and sequences as arrays, references
/// and opaque data as their bytes.
Value decode_element(hid_t memory_type, const unsigned char* bytes);

/// count elements of memory_type stored one after another: a typed array where the elements
/// are plain numbers of a Kaldex width, else a generic array of decoded elements.
Array decode_elements(hid_t memory_type, const unsigned char* bytes, std::size_t count, Shape shape);

}  // namespace kaldex::h5
