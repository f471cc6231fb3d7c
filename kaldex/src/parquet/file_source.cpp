/*
 * Opens a Parquet file and hands out byte ranges of it, checking each against the size taken once
 * at opening.
 */
#include "parquet/file_source.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/regular_file.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"
#include "parquet/byte_cursor.h"

namespace kaldex::detail {

void check_parquet_path(const std::filesystem::path& path) {
    check_path(path);
    require_regular_file(path, "a Parquet file");
}

FileSource::FileSource(const std::filesystem::path& path) : path_(path), file_(open_input_file("Parquet", path)) {
    struct stat info {};
    // Asks the open descriptor rather than the path, so the size belongs to the file being read.
    if (::fstat(file_.get(), &info) != 0) fail_open("Parquet", path, errno);
    size_ = static_cast<std::uint64_t>(info.st_size);
}

std::vector<std::uint8_t> FileSource::read(std::uint64_t offset, std::uint64_t size) {
    std::vector<std::uint8_t> out;
    read_into(offset, size, out);
    return out;
}

void FileSource::read_into(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& out) {
    // Subtracting avoids the overflow offset + size could have: in 100 bytes, 20 from offset 90
    // fails as 20 > 10.
    if (offset > size_ || size > size_ - offset) corrupt("a byte range lies outside the file");
    out.resize(static_cast<std::size_t>(size));
    if (!read_exactly(file_, offset, out.data(), out.size()))
        fail(ErrorKind::IO, "Cannot read Parquet file: " + path_text(path_));
}

}  // namespace kaldex::detail
