// The folder scans that every conversion shares: MAT files by pattern, raw signals by extension.
#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "common/matching_files.h"
#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

// Works on single bytes. They pass through unsigned char because the C case functions are
// undefined for negative values other than EOF, which a plain char can hold.
std::string with_case(std::string text, int (*change)(int)) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [change](unsigned char c) { return static_cast<char>(change(c)); });
    return text;
}

}  // namespace

std::vector<fs::path> find_mat_files(const fs::path& folder, const std::string& pattern, bool recursive) {
    check_path(folder);
    std::error_code ec;
    // With ec given, a missing or unreadable folder yields false instead of an exception and so
    // ends in this error too.
    if (!fs::is_directory(folder, ec)) fail(ErrorKind::InvalidValue, "Not a folder: " + path_text(folder));
    return detail::matching_files(folder, pattern, recursive);
}

std::vector<MatFile> load_mat_files(const fs::path& source, const std::string& pattern, bool recursive,
                                    bool register_vectors) {
    check_path(source);
    std::error_code ec;
    // A source that is a file is read directly; pattern and recursive play no part.
    if (fs::is_regular_file(source, ec)) return {read_mat_file(source, register_vectors)};
    if (!fs::is_directory(source, ec)) fail(ErrorKind::NotFound, "Path does not exist: " + path_text(source));
    const std::vector<fs::path> files = find_mat_files(source, pattern, recursive);
    if (files.empty()) fail(ErrorKind::NotFound, "No files matching '" + pattern + "' under " + path_text(source));
    std::vector<MatFile> records;
    records.reserve(files.size());
    // An exception from one file discards the records read so far, so the caller gets all of them
    // or none.
    for (const auto& file : files) records.push_back(read_mat_file(file, register_vectors));
    return records;
}

std::string _normalize_raw_extension(const std::string& extension) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(extension.begin(), extension.end(), blank);
    // base() of the reverse search points just past the last non-blank character. For " SIG "
    // first is at 1 and last at 4; for blank text first is the end and last the beginning, so the
    // range counts as empty.
    const auto last = std::find_if_not(extension.rbegin(), extension.rend(), blank).base();
    std::string ext = first < last ? std::string(first, last) : std::string();
    if (ext.empty()) fail(ErrorKind::InvalidValue, "Raw-signal extension must be non-empty (e.g. 'sig').");
    // Both "sig" and ".sig" become ".sig". The dot is needed later, because path::extension()
    // includes it in the text that is compared.
    if (ext.front() != '.') ext.insert(ext.begin(), '.');
    return with_case(ext, std::tolower);
}

std::vector<fs::path> _iter_raw_signal_paths(const fs::path& source, const std::string& extension, bool recursive) {
    check_path(source);
    std::error_code ec;
    if (fs::is_regular_file(source, ec)) return {source};
    if (!fs::is_directory(source, ec)) fail(ErrorKind::InvalidValue, "Not a directory: " + path_text(source));
    const std::string ext = _normalize_raw_extension(extension);
    std::vector<fs::path> found;
    std::set<fs::path> seen;  // by resolved path: the two patterns meet on case-insensitive disks
    for (const std::string& pattern : {"*" + ext, "*" + with_case(ext, std::toupper)}) {
        for (const fs::path& file : detail::matching_files(source, pattern, recursive)) {
            // path::extension() starts at the last dot and is empty for a file named just ".sig",
            // so such a file is dropped even if the pattern matched it.
            if (with_case(file.extension().string(), std::tolower) != ext) continue;
            const fs::path resolved = fs::weakly_canonical(file, ec);
            // Falls back to the path as found when it can't be resolved. Symbolic links are
            // resolved as well, so a link to a file already seen adds nothing; the list keeps the
            // spelling found first.
            if (seen.insert(ec ? file : resolved).second) found.push_back(file);
        }
    }
    // Sorting by native text makes the order independent of which pattern or folder walk found a
    // file.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.native() < b.native(); });
    return found;
}

}  // namespace kaldex
