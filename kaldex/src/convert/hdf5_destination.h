#pragma once
// Where an HDF5 conversion writes: the output path rules shared by every HDF5 writer.

#include <hdf5.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "kaldex/convert.h"
#include "kaldex/output_file.h"

namespace kaldex::convert {

/// The output for source, opened through the output helper once the compression is known to
/// be good: output when given, else source with the extension ".h5"; an extension other than
/// ".h5" or ".hdf5" (any case) becomes ".h5". Fails with "Output already exists: {output}" when
/// it exists and overwrite is false; creates the parent folder.
OutputFile open_hdf5_output(const std::filesystem::path& source, const std::optional<std::filesystem::path>& output,
                            const Hdf5Compression& compression, bool overwrite);

/// The single-file destination rule: destination itself when it ends in ".h5" or ".hdf5" (any
/// case), else "{source stem}.h5" in the folder destination.
std::filesystem::path single_file_output(const std::filesystem::path& source, const std::filesystem::path& destination);

/// Writes root attributes "description", "source_format", "source_path" and "source_name".
void write_source_attributes(hid_t root, const std::string& description, const std::string& format,
                             const std::filesystem::path& source);

/// Creates the HDF5 file of out, lets write fill it through its root group, closes and commits.
void write_hdf5_file(OutputFile& out, const std::function<void(hid_t file, hid_t root)>& write);

}  // namespace kaldex::convert
