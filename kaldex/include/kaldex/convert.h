#pragma once
// Conversions between file kinds: tables and trees written as HDF5 (and, later, MAT and
// Parquet) files.

#include <filesystem>
#include <optional>
#include <string>

#include "kaldex/records.h"

namespace kaldex {

/// The filter of the "/variables" datasets of an HDF5 output.
struct Hdf5Compression {
    /// "gzip" (deflate) or "szip"; absent writes the datasets uncompressed.
    std::optional<std::string> compression = "gzip";
    /// The gzip level 0-9 or the szip pixels per block (an even number up to 32); absent
    /// leaves the filter's own default (gzip 4, szip 8).
    std::optional<int> compression_opts = 4;

    static Hdf5Compression none() { return {std::nullopt, std::nullopt}; }
};

/// Writes a table in the HDF5 table layout and returns the path written: output, or the
/// table's path with the extension ".h5" when absent; an output extension other than ".h5" or
/// ".hdf5" becomes ".h5". Fails with "No variables to write from {path}" for a table without
/// variables and "Output already exists: {output}" when overwrite is false.
std::filesystem::path write_parquet_to_hdf5(const ParquetDataFile& item,
                                            const std::optional<std::filesystem::path>& output = std::nullopt,
                                            const Hdf5Compression& compression = {}, bool overwrite = true);

}  // namespace kaldex
