// Reading one CSV file or every matching file of a folder.
#include <fnmatch.h>

#include <algorithm>

#include "kaldex/csv.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace {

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
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && name_matches(it->path(), pattern)) files.push_back(it->path());
    }
    return files;
}

std::vector<std::filesystem::path> matching_files(const std::filesystem::path& folder, const std::string& pattern,
                                                  bool recursive) {
    auto files = recursive ? collect_matching<std::filesystem::recursive_directory_iterator>(folder, pattern)
                           : collect_matching<std::filesystem::directory_iterator>(folder, pattern);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.native() < b.native(); });
    return files;
}

}  // namespace

std::vector<CsvDataFile> load_csv_files(const std::filesystem::path& source, const std::string& pattern,
                                        bool recursive, HeaderOption has_header, const std::string& delimiter,
                                        const ColumnList& columns, const std::string& encoding,
                                        bool register_vectors) {
    check_path(source);
    std::error_code ec;
    const std::vector<std::filesystem::path> files = std::filesystem::is_directory(source, ec)
                                                         ? matching_files(source, pattern, recursive)
                                                         : std::vector<std::filesystem::path>{source};
    if (files.empty())
        fail(ErrorKind::NotFound, "No CSV files matching '" + pattern + "' under " + path_text(source));
    std::vector<CsvDataFile> records;
    records.reserve(files.size());
    for (const auto& file : files) {
        records.push_back(read_csv_file(file, has_header, delimiter, columns, encoding, std::nullopt, register_vectors));
    }
    return records;
}

}  // namespace kaldex
