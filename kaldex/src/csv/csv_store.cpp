// Looking CSV vectors up in a record or in the store.
#include "kaldex/csv.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/store.h"

namespace kaldex {

namespace {

// Picks the entry by key, or without a key the sole entry in the store. The result is a reference
// into the store, so it is good only as long as that entry stays there.
const StoreEntry& csv_store_entry(const CsvVectorSource& source) {
    const VectorStoreTable& table = DATA_VECTORS();
    if (const auto* key = std::get_if<std::string>(&source)) {
        if (const StoreEntry* entry = table.find(*key)) return *entry;
        fail(ErrorKind::Key, "Store key '" + *key + "' not found. Keys: " + list_form(table.keys()));
    }
    if (table.empty()) fail(ErrorKind::Key, "No CSV data in memory. Call read_csv_file(...) first.");
    // Past this check exactly one entry is left, which makes front() unambiguous.
    if (table.size() > 1)
        fail(ErrorKind::Key, "Multiple loads in DATA_VECTORS; pass a store key. Keys: " + list_form(table.keys()));
    return table.front().second;
}

}  // namespace

Value get_csv_variable(const std::string& name, const CsvVectorSource& source) {
    // A record answers by itself and the store is not consulted. The pointer is dereferenced
    // unchecked, so it must not be null.
    if (const auto* record = std::get_if<const CsvDataFile*>(&source)) return Value((*record)->get(name));
    const StoreEntry& entry = csv_store_entry(source);
    const Value* value = entry.find(name);
    if (!value) fail(ErrorKind::Key, "Variable '" + name + "' not found. Available: " + list_form(entry.keys()));
    return *value;
}

}  // namespace kaldex
