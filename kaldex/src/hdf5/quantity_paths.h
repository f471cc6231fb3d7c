#pragma once
// Quantity paths: full dataset paths without a leading "/", and their leaf names.

#include <string>

namespace kaldex::h5 {

/// The part of a path after its last "/".
inline std::string leaf_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// A requested name as a path: its leading "/" characters removed.
inline std::string without_leading_slashes(const std::string& name) {
    const auto first = name.find_first_not_of('/');
    return first == std::string::npos ? std::string() : name.substr(first);
}

}  // namespace kaldex::h5
