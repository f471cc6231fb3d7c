#pragma once
// The vector store: the process-wide table of loaded vectors, the library's only global state.
// It is touched from one thread; callers on several threads must serialise their calls.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "kaldex/ordered_map.h"
#include "kaldex/records.h"
#include "kaldex/value.h"

namespace kaldex {

/// One store entry: variable name to value (as a rule a vector).
using StoreEntry = OrderedMap<std::string, Value>;
using VectorStoreTable = OrderedMap<std::string, StoreEntry>;

/// The store itself.
VectorStoreTable& DATA_VECTORS();

/// Puts entry under key, replacing an entry already there whole.
void register_entry(const std::string& key, StoreEntry entry);

/// The key a reader registers under: the caller's key, else the file's stem.
std::string store_key_for(const std::filesystem::path& path, const std::optional<std::string>& store_key);

/// Registers every vector of a table (sharing its samples) under store_key_for(path, store_key).
void register_table(const std::filesystem::path& path, const std::optional<std::string>& store_key,
                    const VectorMap& variables);

/// The entry each reader registers for its record: an HDF5 file's quantities by leaf name where
/// unique (full path otherwise); a MAT file's arrays, with numbers as zero-dimensional arrays;
/// a raw signal with fs, dt and T.
StoreEntry store_entry(const Hdf5Contents& record);
StoreEntry store_entry(const MatFile& file);
StoreEntry store_entry(const RawSignalFile& record);

/// Where get_data_vector looks: a table record, a store key, or (monostate) the only entry.
using VectorSource = std::variant<std::monostate, const ParquetDataFile*, std::string>;

/// The vector called name from source (see VectorSource); fails with the store's messages.
Value get_data_vector(const std::string& name, const VectorSource& source = {});

/// Removes one entry (silently when absent), or every entry without a key.
void clear_data_vectors(const std::optional<std::string>& key = std::nullopt);

}  // namespace kaldex
