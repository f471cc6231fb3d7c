/*
 * Walks a folder, flat or with its subfolders, and collects the regular files whose names fit a
 * pattern. One template serves both walks, since the two directory iterators share an interface,
 * and the result is sorted because directory order is unspecified.
 */
#include "common/matching_files.h"

#include <fnmatch.h>

#include <algorithm>
#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::detail {

namespace {

// Only the last path component is tested. With no flags set, a leading dot is an ordinary
// character, so "*.csv" also takes ".a.csv".
bool name_matches(const std::filesystem::path& file, const std::string& pattern) {
    return ::fnmatch(pattern.c_str(), file.filename().c_str(), 0) == 0;
}

template <class Iterator>
std::vector<std::filesystem::path> collect_matching(const std::filesystem::path& folder, const std::string& pattern) {
    std::error_code ec;
    Iterator it(folder, std::filesystem::directory_options::skip_permission_denied, ec);
    if (ec) fail(ErrorKind::IO, "Cannot list " + path_text(folder) + ": " + ec.message());
    std::vector<std::filesystem::path> files;
    for (; it != Iterator(); it.increment(ec)) {
        if (ec) fail(ErrorKind::IO, "Cannot list " + path_text(folder) + ": " + ec.message());
        // A separate code, so that an entry whose type cannot be read is left out instead of
        // failing the listing.
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && name_matches(it->path(), pattern)) files.push_back(it->path());
    }
    return files;
}

}  // namespace

std::vector<std::filesystem::path> matching_files(const std::filesystem::path& folder, const std::string& pattern,
                                                  bool recursive) {
    auto files = recursive ? collect_matching<std::filesystem::recursive_directory_iterator>(folder, pattern)
                           : collect_matching<std::filesystem::directory_iterator>(folder, pattern);
    // Compares whole strings, not path components: "a-b/x" sorts before "a/x" because '-' is less
    // than '/'.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.native() < b.native(); });
    return files;
}

}  // namespace kaldex::detail
