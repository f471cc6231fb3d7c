#pragma once
// Where an HDF5 conversion writes: the output path rules shared by every HDF5 writer.

#include <filesystem>
#include <optional>

#include "kaldex/output_file.h"
#include "kaldex/convert.h"

namespace kaldex::convert {

/// The output for source, opened through the output helper once the compression is known to
/// be good: output when given, else source with the extension ".h5"; an extension other than
/// ".h5" or ".hdf5" (any case) becomes ".h5". Fails with "Output already exists: {output}" when
/// it exists and overwrite is false; creates the parent folder.
OutputFile open_hdf5_output(const std::filesystem::path& source,
                                    const std::optional<std::filesystem::path>& output,
                                    const Hdf5Compression& compression, bool overwrite);

}  // namespace kaldex::convert
