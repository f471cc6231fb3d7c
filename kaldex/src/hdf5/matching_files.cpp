/*
 * Lists a folder, flat or with its subfolders, and keeps the entries whose last path component
 * matches a shell pattern, sorted by path.
 */
#include "hdf5/matching_files.h"

#include <fnmatch.h>

#include <algorithm>
#include <system_error>

namespace kaldex::h5 {

namespace {

// FNM_PERIOD lets only a literal dot match a leading dot: "*.h5" finds "a.h5" but not ".a.h5".
bool matches(const std::filesystem::path& entry, const std::string& pattern) {
    return fnmatch(pattern.c_str(), entry.filename().c_str(), FNM_PERIOD) == 0;
}

template <class Iterator>
void collect(Iterator it, const std::string& pattern, std::vector<std::filesystem::path>& out) {
    for (const auto& entry : it) {
        if (matches(entry.path(), pattern)) out.push_back(entry.path());
    }
}

}  // namespace

std::vector<std::filesystem::path> matching_files(const std::filesystem::path& folder, const std::string& pattern,
                                                  bool recursive) {
    std::vector<std::filesystem::path> out;
    // Folders that deny access are skipped; without this option one of them would end the walk
    // with an exception.
    const auto options = std::filesystem::directory_options::skip_permission_denied;
    if (recursive) collect(std::filesystem::recursive_directory_iterator(folder, options), pattern, out);
    else collect(std::filesystem::directory_iterator(folder, options), pattern, out);
    // Directory iterators give no particular order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kaldex::h5
