#include "buffer/register_signal.h"

#include "kaldex/store.h"

namespace tavrel {

namespace {

using kaldex::Array;
using kaldex::DType;
using kaldex::StoreEntry;
using kaldex::Value;
using kaldex::ValueKind;

// The entries the readers build when they register themselves (their own builders are private
// to the library); the tests compare both ways of registering for every kind.

/// Leaf names where unique among the record's quantities, full paths otherwise.
StoreEntry store_entry(const kaldex::Hdf5Contents& record) {
    const auto unique = record.leaf_names();
    StoreEntry entry;
    for (const auto& [path, value] : record.quantities) {
        const std::string leaf = path.substr(path.rfind('/') + 1);
        entry.insert_or_assign(unique.contains(leaf) ? leaf : path, value);
    }
    return entry;
}

/// Arrays as they are and numbers as zero-dimensional arrays; nothing else is a vector.
StoreEntry store_entry(const kaldex::MatFile& file) {
    StoreEntry entry;
    for (const auto& [name, value] : file.variables) {
        if (value.is_array()) entry.insert_or_assign(name, value);
        else if (value.kind() == ValueKind::Real)
            entry.insert_or_assign(name, Value(Array::scalar(DType::Float64, value.as_real())));
        else if (value.kind() == ValueKind::Int)
            entry.insert_or_assign(name, Value(Array::scalar(DType::Int64, value.as_int())));
        else if (value.kind() == ValueKind::UInt)
            entry.insert_or_assign(name, Value(Array::scalar(DType::UInt64, value.as_uint())));
        else if (value.kind() == ValueKind::Bool)
            entry.insert_or_assign(name, Value(Array::scalar(DType::Bool, std::uint8_t{value.as_bool()})));
        else if (value.kind() == ValueKind::Complex)
            entry.insert_or_assign(name, Value(Array::scalar(DType::Complex128, value.as_complex())));
    }
    return entry;
}

StoreEntry store_entry(const kaldex::RawSignalFile& record) {
    StoreEntry entry;
    entry.insert_or_assign("signal", Value(record.signal));
    entry.insert_or_assign("fs", Value(Array::scalar(DType::Float64, record.fs)));
    entry.insert_or_assign("dt", Value(Array::scalar(DType::Float64, record.dt())));
    entry.insert_or_assign("T", Value(Array::scalar(DType::Float64, record.T())));
    return entry;
}

}  // namespace

void register_signal(const LoadedSignal& loaded) {
    const std::string key = signal_store_key(loaded.path);
    std::visit(
        [&](const auto& record) {
            using R = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<R, kaldex::ParquetDataFile> || std::is_same_v<R, kaldex::CsvDataFile>)
                kaldex::register_table(loaded.path, key, record.variables);
            else kaldex::register_entry(key, store_entry(record));
        },
        loaded.data);
}

}  // namespace tavrel
