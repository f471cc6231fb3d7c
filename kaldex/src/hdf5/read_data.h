#pragma once
// Reading a whole dataset or attribute into an Array of its stored shape and element type.

#include <hdf5.h>

#include <optional>
#include <string>

#include "hdf5/handles.h"
#include "kaldex/array.h"

namespace kaldex::h5 {

/// A dataset or an attribute: the two things that hold data and are read the same way.
class DataSource {
public:
    static DataSource dataset(hid_t id, std::string name) { return DataSource(id, false, std::move(name)); }
    static DataSource attribute(hid_t id, std::string name) { return DataSource(id, true, std::move(name)); }

    Dataspace space() const;
    Datatype type() const;
    /// Reads every element into buffer, converted to memory_type.
    void read(hid_t memory_type, void* buffer) const;
    /// "dataset 'x'" or "attribute 'x'", for messages.
    std::string label() const;
    hid_t id() const noexcept { return id_; }

private:
    DataSource(hid_t id, bool attribute, std::string name) : id_(id), attribute_(attribute), name_(std::move(name)) {}
    hid_t id_;
    bool attribute_;
    std::string name_;
};

/// The dimensions of a dataspace: {} for a scalar, nullopt for a null dataspace (no data).
std::optional<Shape> dataspace_shape(hid_t space);

/// Every element of source, in its stored shape: numbers, booleans and complex pairs in their
/// own element types, other enums as their base integers, strings as a generic array of texts,
/// and references, compounds and other types as generic arrays of decoded elements.
/// A null dataspace gives nullopt. Sizes the file cannot hold fail instead of being allocated.
std::optional<Array> read_array(const DataSource& source);

}  // namespace kaldex::h5
