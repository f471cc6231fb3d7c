#pragma once
// kaldex ls: the quantities of an HDF5 file with shape, element type and attributes.

#include <iosfwd>
#include <string>
#include <vector>

namespace kaldex::cli {

/// Exit status 0 when listed, 1 when the file cannot be read, 2 for a usage mistake.
int run_ls(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kaldex::cli
