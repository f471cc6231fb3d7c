// Names and paths of the table layout: safe dataset names and the default output path.
#include <string_view>

#include "kaldex/hdf5.h"

namespace kaldex {

std::string _safe_h5_name(const std::string& name) {
    std::string safe = name;
    for (char& c : safe) {
        if (c == '\\' || c == '/' || c == ':' || c == '\n' || c == '\t' || c == '\r') c = '_';
    }
    constexpr std::string_view trimmed = " .";
    const auto first = safe.find_first_not_of(trimmed);
    if (first == std::string::npos) return "unnamed";
    const auto last = safe.find_last_not_of(trimmed);
    return safe.substr(first, last - first + 1);
}

std::filesystem::path default_hdf5_path(const std::filesystem::path& path) {
    std::filesystem::path out = path;
    return out.replace_extension(".h5");
}

}  // namespace kaldex
