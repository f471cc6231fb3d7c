#pragma once
// MATLAB MAT files, classic (levels 4 and 5) and v7.3.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kaldex/records.h"

namespace kaldex {

/// Reads a .mat file of either family; registers its arrays and numbers under store_key (else
/// the file's stem) when register_vectors is set.
MatFile read_mat_file(const std::filesystem::path& path, bool register_vectors = true,
                      const std::optional<std::string>& store_key = std::nullopt);

/// The variable names in file order (a path is read without registering).
std::vector<std::string> list_mat_variables(const MatFile& file);
std::vector<std::string> list_mat_variables(const std::filesystem::path& path);

/// The scalar parameters: name -> plain number, in variable order.
ValueMap list_mat_parameters(const MatFile& file);
ValueMap list_mat_parameters(const std::filesystem::path& path);

/// The value at a variable name or a dotted struct path (rec.inner.gain).
Value get_mat_variable(const std::string& name, const MatFile& file);
Value get_mat_variable(const std::string& name, const std::filesystem::path& path);

}  // namespace kaldex
