#pragma once
// Attributes of HDF5 objects, decoded into Kaldex values. Shared by the HDF5 readers and the
// MAT v7.3 reader.
//
// Decoding rules, applied to the attribute's stored data:
//   - a string (fixed- or variable-length, ASCII or UTF-8): its text, decoded as UTF-8 with
//     invalid sequences replaced by U+FFFD;
//   - any other scalar: its single element as a plain value (integer, unsigned, real, boolean
//     for enum booleans, complex for real/imaginary pairs; compounds as structs, references as
//     their stored bytes);
//   - an array of strings: a list of the decoded texts (row-major);
//   - an array of variable-length sequences: a list of their text forms; of references: a list
//     of their stored bytes;
//   - any other array (numbers, booleans, compound records): the array unchanged;
//   - an attribute with a null dataspace: an absent value.
// An attribute whose data cannot be decoded is kept as its raw stored bytes.

#include <hdf5.h>

#include <optional>
#include <string>

#include "kaldex/records.h"
#include "kaldex/value.h"

namespace kaldex::h5 {

/// The decoded value of the open attribute (name is for messages).
Value read_attribute(hid_t attribute, const std::string& name);

/// Every attribute of an object, decoded: in creation order when the object tracks it,
/// otherwise in ascending name order.
ValueMap read_attributes(hid_t object);

/// The decoded value of the object's attribute name, or nullopt when it has none.
std::optional<Value> find_attribute(hid_t object, const std::string& name);

/// The attribute as text (decoded strings as they are, other values in their display form
/// without quotes for numbers), or nullopt when it is missing.
std::optional<std::string> attribute_text(hid_t object, const std::string& name);

/// The decoding rules above applied to data already read (nullopt = null dataspace).
Value decode_attribute_data(const std::optional<Array>& stored);

}  // namespace kaldex::h5
