#pragma once
// Opening HDF5 files and datasets for reading.

#include <hdf5.h>

#include <filesystem>
#include <string>

#include "hdf5/handles.h"

namespace kaldex::h5 {

/// The path check ("Path not found: {path}"), then "Expected an HDF5 file, got a directory:
/// {path}" for a folder (and the same for a named pipe, a device, ...), "Cannot open HDF5 file
/// {path}: {system reason}" for a file the system will not open; otherwise the file opened
/// read-only (HDF5's own error when it is not an HDF5 file).
File open_for_reading(const std::filesystem::path& path);

/// Fails, naming the dataset, when its data lie outside the file: external raw storage (any
/// file on the machine, relative names meaning the current folder) or a virtual layout (whose
/// source files libhdf5 would open). Reading the dataset's type and shape would be harmless for
/// the first but already opens the sources of the second, so readers call this first.
void refuse_foreign_storage(hid_t dataset);

/// Opens the dataset at name (relative to location) with a chunk cache that holds a whole
/// chunk, so that a full read decompresses every chunk exactly once. A dataset whose data lie
/// outside the file is refused (refuse_foreign_storage).
Dataset open_dataset(hid_t location, const std::string& name);

/// Whether location has a hard link called name. Soft and external links do not count: they
/// are never followed (an external link could lead anywhere on the machine).
bool has_hard_link(hid_t location, const std::string& name);

/// The kind of object a hard link at name leads to (H5I_GROUP, H5I_DATASET, ...).
H5I_type_t object_kind(hid_t location, const std::string& name);

}  // namespace kaldex::h5
