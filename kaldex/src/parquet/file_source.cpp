#include "parquet/file_source.h"

#include "common/regular_file.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"
#include "parquet/byte_cursor.h"

namespace kaldex::detail {

void check_parquet_path(const std::filesystem::path& path) {
    check_path(path);
    require_regular_file(path, "a Parquet file");
}

FileSource::FileSource(const std::filesystem::path& path) : path_(path), in_(path, std::ios::binary) {
    if (!in_) fail(ErrorKind::IO, "Cannot open Parquet file: " + path_text(path));
    std::error_code ec;
    size_ = std::filesystem::file_size(path, ec);
    if (ec) fail(ErrorKind::IO, "Cannot open Parquet file: " + path_text(path));
}

std::vector<std::uint8_t> FileSource::read(std::uint64_t offset, std::uint64_t size) {
    if (offset > size_ || size > size_ - offset) corrupt("a byte range lies outside the file");
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    if (!in_) fail(ErrorKind::IO, "Cannot read Parquet file: " + path_text(path_));
    return out;
}

}  // namespace kaldex::detail
