#pragma once
// Loading of MAT v7.3 files (HDF5 underneath) by our own decoder of MATLAB's HDF5 objects.

#include <filesystem>

#include "kaldex/records.h"

namespace kaldex::mat {

MatFile load_v73(const std::filesystem::path& path);

}  // namespace kaldex::mat
