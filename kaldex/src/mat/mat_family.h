#pragma once
// The family test: v7.3 files are HDF5 files, whose signature stands at byte 0 or at 512, 1024,
// 2048, ... (MATLAB writes a 512-byte header first); every other MAT file is classic.

#include <filesystem>

namespace kaldex::mat {

bool has_hdf5_signature(const std::filesystem::path& path);

}  // namespace kaldex::mat
