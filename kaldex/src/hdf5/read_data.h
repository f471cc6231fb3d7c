#pragma once
// Reading a whole dataset or attribute into an Array of its stored shape and element type.

#include <hdf5.h>

#include <cstdint>
#include <optional>
#include <string>

#include "hdf5/handles.h"
#include "kaldex/array.h"

namespace kaldex::h5 {

class DataSource;

/// What one read of a file may decode in all: data from its storage up to what the file can
/// hold (its size times the largest compression ratio accepted), and data of any kind, fill
/// values included, up to this computer's memory. Each object is charged once, when read.
class ReadBudget {
  public:
    explicit ReadBudget(hid_t file);
    /// Adds a read of declared bytes, stored of them decoded from the file; fails, naming the
    /// limit, when the read's totals would pass one.
    void charge(const DataSource& source, std::uint64_t declared, std::uint64_t stored);

  private:
    std::uint64_t file_limit_;
    std::uint64_t declared_ = 0;
    std::uint64_t stored_ = 0;
};

/// A dataset or an attribute: the two things that hold data and are read the same way.
class DataSource {
  public:
    /// A dataset; with a budget, what it decodes counts toward the read's totals.
    static DataSource dataset(hid_t id, std::string name, ReadBudget* budget = nullptr) {
        return DataSource(id, false, std::move(name), budget);
    }
    static DataSource attribute(hid_t id, std::string name) { return DataSource(id, true, std::move(name), nullptr); }

    Dataspace space() const;
    Datatype type() const;
    /// Reads every element into buffer, converted to memory_type.
    void read(hid_t memory_type, void* buffer) const;
    /// "dataset 'x'" or "attribute 'x'", for messages.
    std::string label() const;
    hid_t id() const noexcept { return id_; }
    /// The bytes of declared that come from the file's storage: none for a dataset never
    /// written that reads as its fill value, else all of them.
    std::uint64_t stored_part(std::uint64_t declared) const;
    ReadBudget* budget() const noexcept { return budget_; }

  private:
    DataSource(hid_t id, bool attribute, std::string name, ReadBudget* budget)
        : id_(id), attribute_(attribute), name_(std::move(name)), budget_(budget) {}
    hid_t id_;
    bool attribute_;
    std::string name_;
    ReadBudget* budget_;
};

/// The dimensions of a dataspace: {} for a scalar, nullopt for a null dataspace (no data).
std::optional<Shape> dataspace_shape(hid_t space);

/// Every element of source, in its stored shape: numbers, booleans and complex pairs in their
/// own element types, other enums as their base integers, strings as a generic array of texts,
/// and references, compounds and other types as generic arrays of decoded elements.
/// A null dataspace gives nullopt. Sizes the file cannot hold, or this computer's memory, fail
/// instead of being allocated; an allocation that fails anyway is a detail::MemoryShortfall.
std::optional<Array> read_array(const DataSource& source);

}  // namespace kaldex::h5
