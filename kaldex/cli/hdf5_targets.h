#pragma once
// kaldex convert --to h5 and kaldex merge --to h5.

#include <iosfwd>

#include "options.h"

namespace kaldex::cli {

/// The value options that only HDF5 targets take.
inline constexpr const char* HDF5_LEVEL_OPTION = "compression-level";

int run_convert_hdf5(const ParsedArgs& parsed, std::ostream& out, std::ostream& err);
int run_merge_hdf5(const ParsedArgs& parsed, std::ostream& out, std::ostream& err);

}  // namespace kaldex::cli
