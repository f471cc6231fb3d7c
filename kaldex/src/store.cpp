/*
 * Holds loaded data in one process-wide table of entries, keyed by a string, with named values
 * inside each entry. Records reach it through register_table, or through the store_entry
 * overloads, which build an entry for a caller to pass to register_entry. get_data_vector looks a
 * name up in that table, or bypasses it when handed a Parquet record directly. Registering under a
 * key already in use replaces the earlier entry as a whole.
 */
#include "kaldex/store.h"

#include "hdf5/quantity_paths.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "kaldex/records.h"

namespace kaldex {

// The table is a function-local static, built on the first call, so code that runs during static
// initialisation can use it too. The reference lets every function here work on the same table.
VectorStoreTable& DATA_VECTORS() {
    static VectorStoreTable table;
    return table;
}

void register_entry(const std::string& key, StoreEntry entry) {
    DATA_VECTORS().insert_or_assign(key, std::move(entry));
}

// An explicit key wins, even an empty one, because the test is whether the optional holds a value.
// Without one, two paths with the same stem share a key and the later load replaces the earlier.
std::string store_key_for(const std::filesystem::path& path, const std::optional<std::string>& store_key) {
    return store_key ? *store_key : file_stem(path);
}

void register_table(const std::filesystem::path& path, const std::optional<std::string>& store_key,
                    const VectorMap& variables) {
    StoreEntry entry;
    for (const auto& [name, vector] : variables) entry.insert_or_assign(name, Value(vector));
    register_entry(store_key_for(path, store_key), std::move(entry));
}

StoreEntry store_entry(const Hdf5Contents& record) {
    const auto leaves = record.leaf_names();
    StoreEntry entry;
    for (const auto& [path, value] : record.quantities) {
        const std::string leaf = h5::leaf_of(path);
        // A quantity goes under its short leaf name when leaf_names() lists that leaf, and
        // otherwise keeps its full path as its name.
        entry.insert_or_assign(leaves.contains(leaf) ? leaf : path, value);
    }
    return entry;
}

// Bare numbers are wrapped as scalar arrays of the matching 64-bit, boolean or complex type, so a
// lookup yields an array for numbers and arrays alike. Values of other kinds, such as text,
// structs and lists, match no branch and get no entry.
StoreEntry store_entry(const MatFile& file) {
    StoreEntry entry;
    for (const auto& [name, value] : file.variables) {
        if (value.is_array()) {
            entry.insert_or_assign(name, value);
        } else if (value.kind() == ValueKind::Real) {
            entry.insert_or_assign(name, Value(Array::scalar(DType::Float64, value.as_real())));
        } else if (value.kind() == ValueKind::Int) {
            entry.insert_or_assign(name, Value(Array::scalar(DType::Int64, value.as_int())));
        } else if (value.kind() == ValueKind::UInt) {
            entry.insert_or_assign(name, Value(Array::scalar(DType::UInt64, value.as_uint())));
        } else if (value.kind() == ValueKind::Bool) {
            entry.insert_or_assign(name, Value(Array::scalar(DType::Bool, std::uint8_t{value.as_bool()})));
        } else if (value.kind() == ValueKind::Complex) {
            entry.insert_or_assign(name, Value(Array::scalar(DType::Complex128, value.as_complex())));
        }
    }
    return entry;
}

StoreEntry store_entry(const RawSignalFile& record) {
    StoreEntry entry;
    entry.insert_or_assign("signal", Value(record.signal));
    entry.insert_or_assign("fs", Value(Array::scalar(DType::Float64, record.fs)));
    // dt and T are computed by the record, then stored as values, so a later change to the record
    // does not reach the entry.
    entry.insert_or_assign("dt", Value(Array::scalar(DType::Float64, record.dt())));
    entry.insert_or_assign("T", Value(Array::scalar(DType::Float64, record.T())));
    return entry;
}

Value get_data_vector(const std::string& name, const VectorSource& source) {
    // The record pointer is dereferenced unchecked, so the caller must pass a non-null one.
    if (const auto* record = std::get_if<const ParquetDataFile*>(&source)) return Value((*record)->get(name));

    const VectorStoreTable& table = DATA_VECTORS();
    const StoreEntry* entry = nullptr;
    if (const auto* key = std::get_if<std::string>(&source)) {
        entry = table.find(*key);
        if (!entry) fail(ErrorKind::Key, "Store key '" + *key + "' not found. Keys: " + list_form(table.keys()));
    } else {
        if (table.empty()) fail(ErrorKind::Key, "No Parquet data in memory. Call read_parquet_file(...) first.");
        if (table.size() > 1)
            fail(ErrorKind::Key, "Multiple loads in DATA_VECTORS; pass a store key. Keys: " + list_form(table.keys()));
        // Without a key the choice must be unambiguous: the two checks above leave exactly one
        // entry, so front() is valid and is the entry meant.
        entry = &table.front().second;
    }
    const Value* value = entry->find(name);
    if (!value) fail(ErrorKind::Key, "Variable '" + name + "' not found. Available: " + list_form(entry->keys()));
    return *value;
}

void clear_data_vectors(const std::optional<std::string>& key) {
    if (key)
        DATA_VECTORS().erase(*key);
    else
        DATA_VECTORS().clear();
}

}  // namespace kaldex
