#pragma once
// The five records that the readers return: plain values that own (and share) their vectors.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/array.h"
#include "kaldex/ordered_map.h"
#include "kaldex/value.h"

namespace kaldex {

using VectorMap = OrderedMap<std::string, Array>;
using ValueMap = OrderedMap<std::string, Value>;

/// A table of named vectors: a Parquet file, an HDF5 file in the table layout, or a table built
/// in memory for a conversion.
struct ParquetDataFile {
    std::filesystem::path path;
    VectorMap variables;
    std::vector<std::string> variable_names;
    ValueMap meta;

    const VectorMap& data_vectors() const { return variables; }
    std::size_t n_samples() const;
    std::size_t n_variables() const { return variable_names.size(); }
    /// Fails with "Variable '{name}' not found. Available: {names}".
    const Array& get(const std::string& name) const;
};

/// The datasets of one HDF5 file of any layout, by full path (no leading "/").
struct Hdf5Contents {
    std::filesystem::path path;
    ValueMap quantities;                           // absent values when data were not loaded
    OrderedMap<std::string, ValueMap> attributes;  // object path ("" = root) -> attributes
    std::vector<std::string> groups;
    ValueMap meta;

    std::vector<std::string> dataset_names() const { return quantities.keys(); }
    const ValueMap& data_vectors() const { return quantities; }
    std::size_t n_quantities() const { return quantities.size(); }
    /// Leaf name (after the last "/") -> full path, for each leaf name that occurs once.
    OrderedMap<std::string, std::string> leaf_names() const;
    /// By full path, by path without leading "/", or by unique leaf name; fails with
    /// "Quantity '{name}' not found. Available paths: {paths}".
    const Value& get(const std::string& name) const;
};

/// One MAT file of either family; its values are Values (MatValue).
using MatValue = Value;
struct MatFile {
    std::filesystem::path path;
    std::string format;  // "classic" or "v7.3"
    ValueMap variables;
    ValueMap meta;

    std::vector<std::string> variable_names() const { return variables.keys(); }
    std::size_t n_variables() const { return variables.size(); }
    /// Variables that are numbers or one-element numeric arrays, as plain numbers.
    ValueMap scalar_parameters() const;
    /// Variables that are arrays of more than one element.
    ValueMap array_variables() const;
    /// get_mat_variable(name, *this): dotted struct paths allowed.
    Value get(const std::string& name) const;
};

/// One delimited-text table.
struct CsvDataFile {
    std::filesystem::path path;
    VectorMap variables;
    std::vector<std::string> variable_names;
    std::optional<std::vector<std::string>> header;
    bool has_header = false;
    std::vector<std::string> comments;
    std::string delimiter = ",";
    ValueMap meta;

    const VectorMap& data_vectors() const { return variables; }
    std::size_t n_samples() const;
    std::size_t n_variables() const { return variable_names.size(); }
    /// Fails with "Variable '{name}' not found. Available: {names}".
    const Array& get(const std::string& name) const;
};

/// One headerless raw signal of int16 or float32 samples.
struct RawSignalFile {
    std::filesystem::path path;
    Array signal;
    double fs = 0.0;
    std::string dtype_name;
    ValueMap meta;

    std::size_t n_samples() const { return signal.size(); }
    /// 1/fs; fails with "Sampling frequency fs must be non-zero." when fs is 0.
    double dt() const;
    /// n_samples × dt (the product with the computed period).
    double T() const;
    /// k × dt for every sample k.
    Array time() const;
    /// signal, fs, dt, T, time or dtype by the raw-signal field names.
    Value get(const std::string& name) const;
};

}  // namespace kaldex
