// Reading one CSV file or every matching file of a folder.
#include "common/matching_files.h"
#include "kaldex/csv.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex {

std::vector<CsvDataFile> load_csv_files(const std::filesystem::path& source, const std::string& pattern, bool recursive,
                                        const CsvReading& reading, bool register_vectors) {
    check_path(source);
    std::error_code ec;
    // With the error code, a failed directory test yields false instead of throwing, so a path
    // that does not exist is treated as a single file and read_csv_file gets to report it.
    const std::vector<std::filesystem::path> files = std::filesystem::is_directory(source, ec)
                                                         ? detail::matching_files(source, pattern, recursive)
                                                         : std::vector<std::filesystem::path>{source};
    if (files.empty()) fail(ErrorKind::NotFound, "No CSV files matching '" + pattern + "' under " + path_text(source));
    std::vector<CsvDataFile> records;
    records.reserve(files.size());
    // Each file is read without a store key. An exception from one of them ends the whole load,
    // and the records read so far are dropped.
    for (const auto& file : files) records.push_back(read_csv_file(file, reading, std::nullopt, register_vectors));
    return records;
}

}  // namespace kaldex
