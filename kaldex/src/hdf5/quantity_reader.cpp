// Reading HDF5 files of any layout as quantities named by their full paths.
#include <unordered_map>
#include <unordered_set>

#include "common/memory_guard.h"
#include "hdf5/attributes.h"
#include "hdf5/dataset_value.h"
#include "hdf5/open_file.h"
#include "hdf5/quantity_paths.h"
#include "hdf5/read_data.h"
#include "hdf5/tree_walk.h"
#include "hdf5/types.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"

namespace kaldex {

namespace {

using h5::leaf_of;

/// Each requested name's dataset path: the exact path (leading "/" removed), else the one
/// dataset with that leaf name. Missing or ambiguous names fail together.
std::vector<std::string> select_paths(const std::vector<std::string>& datasets, const std::vector<std::string>& names) {
    // leaf_path keeps the last path seen for a leaf, so it is meaningful only where leaf_count is
    // 1; the selection below tests that first.
    std::unordered_map<std::string, std::size_t> leaf_count;
    std::unordered_map<std::string, std::string> leaf_path;
    for (const auto& path : datasets) {
        const std::string leaf = leaf_of(path);
        ++leaf_count[leaf];
        leaf_path[leaf] = path;
    }
    const std::unordered_set<std::string> exact(datasets.begin(), datasets.end());
    std::vector<std::string> selected, missing;
    for (const auto& requested : names) {
        const std::string name = h5::without_leading_slashes(requested);
        // With datasets "x", "g/x" and "g/y", the request "x" gives the root's "x" although that
        // leaf occurs twice, and "y" gives "g/y". Without the root's "x", the request "x" would be
        // ambiguous and count as missing.
        if (exact.count(name))
            selected.push_back(name);
        else if (auto it = leaf_count.find(name); it != leaf_count.end() && it->second == 1)
            selected.push_back(leaf_path[name]);
        else
            missing.push_back(requested);
    }
    if (!missing.empty())
        fail(ErrorKind::Key, "Requested quantities not found or ambiguous: " + list_form(missing) +
                                 ". Available paths: " + list_form(datasets));
    // Follows the order of the requests and can name a dataset twice; the caller skips repeats.
    return selected;
}

// Tree paths have no leading slash, so one is added to look the dataset up from the root. The
// budget is shared by all loads of one call and grows with each.
Value load_quantity(hid_t file, const std::string& path, h5::ReadBudget& budget) {
    const h5::Dataset dataset = h5::open_dataset(file, "/" + path);
    return h5::read_dataset_value(dataset.get(), path, &budget);
}

}  // namespace

// Names are resolved against the walked tree before any data are read, so a bad request fails
// early. The store entry is registered last, so a failed read leaves nothing in the store.
Hdf5Contents read_hdf5_quantities(const std::filesystem::path& path, const ColumnList& names, bool register_vectors,
                                  const std::optional<std::string>& store_key, bool load_data) try {
    // Declared first and therefore destroyed last, after the file handle and everything read
    // through it.
    const h5::QuietErrors quiet;
    const h5::File file = h5::open_for_reading(path);
    h5::FileTree tree = h5::walk_tree(file.get());

    Hdf5Contents record;
    record.path = path;
    const std::vector<std::string> selected = names ? select_paths(tree.datasets, *names) : tree.datasets;
    // The walk reaches each dataset once; the budget holds all of them to what the file can hold.
    h5::ReadBudget budget(file.get());
    for (const auto& quantity : selected) {
        // Skipping comes before the load, so a repeated dataset is neither read nor charged to the
        // budget again.
        if (record.quantities.contains(quantity)) continue;  // requested twice (as a path and a leaf)
        // Without load_data the paths are still present as keys, each with an empty Value.
        record.quantities.insert_or_assign(quantity, load_data ? load_quantity(file.get(), quantity, budget) : Value());
    }
    // The root's attributes are stored under the empty path. They must be copied out before the
    // next line moves the map away.
    const ValueMap root_attributes = tree.attributes.at("");
    record.attributes = std::move(tree.attributes);
    record.groups = std::move(tree.groups);
    // Counted from the record, since tree.groups has been moved from. n_datasets counts the whole
    // file, n_loaded just the selected entries, including those left empty without load_data.
    record.meta.insert_or_assign("n_groups", Value(record.groups.size()));
    record.meta.insert_or_assign("n_datasets", Value(tree.datasets.size()));
    record.meta.insert_or_assign("n_loaded", Value(record.quantities.size()));
    record.meta.insert_or_assign("root_attributes", Value(Struct(root_attributes)));

    if (register_vectors && load_data) register_entry(store_key_for(path, store_key), store_entry(record));
    return record;
} catch (...) {
    // The locals are already destroyed in this handler; only the parameters, such as path, can
    // still be used.
    detail::rethrow_read_failure(path);
}

// These are the same paths, in the same order, that read_hdf5_quantities matches requested names
// against.
std::vector<std::string> list_hdf5_quantities(const std::filesystem::path& path) {
    const h5::QuietErrors quiet;
    const h5::File file = h5::open_for_reading(path);
    return h5::walk_tree(file.get()).datasets;
}

// open_dataset refuses datasets whose data lie in other files, so a single one of them makes the
// whole listing fail.
std::vector<Hdf5QuantityInfo> list_hdf5_quantities_info(const std::filesystem::path& path) {
    const h5::QuietErrors quiet;
    const h5::File file = h5::open_for_reading(path);
    h5::FileTree tree = h5::walk_tree(file.get());
    std::vector<Hdf5QuantityInfo> out;
    out.reserve(tree.datasets.size());
    for (const auto& quantity : tree.datasets) {
        const h5::Dataset dataset = h5::open_dataset(file.get(), "/" + quantity);
        const h5::DataSource source = h5::DataSource::dataset(dataset.get(), quantity);
        const h5::Dataspace space = source.space();
        const h5::Datatype type = source.type();
        // A dataset with a null dataspace gets the same empty shape as a scalar, so the listing
        // does not tell the two apart.
        out.push_back({quantity, h5::dataspace_shape(space.get()).value_or(Shape{}), h5::stored_dtype_name(type.get()),
                       tree.attributes.at(quantity)});
    }
    return out;
}

Value get_hdf5_quantity(const std::string& name, const Hdf5Contents& source) {
    return source.get(name);
}

// Selects just the one dataset and registers nothing in the store; an ambiguous name has already
// failed in select_paths. The value is returned as a copy because the record ends with this call.
Value get_hdf5_quantity(const std::string& name, const std::filesystem::path& source) {
    const Hdf5Contents record = read_hdf5_quantities(source, std::vector<std::string>{name}, false);
    return record.get(name);
}

}  // namespace kaldex
