#pragma once
// Where an HDF5 conversion writes: the output path rules shared by every HDF5 writer.

#include <filesystem>
#include <optional>

namespace kaldex::convert {

/// The output for source: output when given, else source with the extension ".h5"; an
/// extension other than ".h5" or ".hdf5" (any case) becomes ".h5". Fails with "Output already
/// exists: {output}" when it exists and overwrite is false; creates the parent folder.
std::filesystem::path prepare_hdf5_output(const std::filesystem::path& source,
                                          const std::optional<std::filesystem::path>& output, bool overwrite);

}  // namespace kaldex::convert
