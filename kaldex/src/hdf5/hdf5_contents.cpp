// The derived operations of the quantity-tree record.
#include <unordered_map>

#include "hdf5/quantity_paths.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/records.h"

namespace kaldex {

using h5::leaf_of;
using h5::without_leading_slashes;

// Two passes: the first counts each leaf, the second keeps those counted once. With "a/x", "b/x"
// and "b/y" only "y" is kept, mapped to "b/y"; "x" is dropped because it could mean either
// dataset.
OrderedMap<std::string, std::string> Hdf5Contents::leaf_names() const {
    std::unordered_map<std::string, std::size_t> counts;
    for (const auto& entry : quantities) ++counts[leaf_of(entry.first)];
    OrderedMap<std::string, std::string> unique;
    for (const auto& entry : quantities) {
        const std::string leaf = leaf_of(entry.first);
        if (counts[leaf] == 1) unique.insert_or_assign(leaf, entry.first);
    }
    return unique;
}

// Tries the exact key first, so a full path wins over an equal leaf name elsewhere. The reference
// returned is to a value held in quantities and lives no longer than the record.
const Value& Hdf5Contents::get(const std::string& name) const {
    if (const Value* v = quantities.find(name)) return *v;
    if (const Value* v = quantities.find(without_leading_slashes(name))) return *v;
    const auto leaves = leaf_names();
    if (const std::string* full = leaves.find(name)) return quantities.at(*full);
    fail(ErrorKind::Key, "Quantity '" + name + "' not found. Available paths: " + list_form(quantities.keys()));
}

}  // namespace kaldex
