#pragma once
// A walk over the top-level data elements of a classic MAT file before matio sees it: it reads the
// level-5 header facts, and checks that every element's tag and declared size fit in the file, so
// that truncated or damaged files fail with a clear message.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mat/classic_direct.h"

namespace kaldex::mat {

struct Level5Header {
    std::string description;  // the descriptive text, Latin-1, trimmed of blanks and NULs
    std::string version;      // "1.0"
};

struct ClassicLayout {
    std::optional<Level5Header> header;  // absent for level 4 files
    std::size_t n_variables = 0;         // top-level data elements
    std::vector<std::string> names;      // level 5: each element's stored variable name
    std::size_t n_compressed = 0;        // level 5: elements that are compressed
    std::vector<ElementPlace> places;    // level 5: where each element lies and how it is read
    bool swapped = false;                // level 5: the file's byte order is not this machine's
    std::uint64_t file_bytes = 0;
};

/// Fails with a Format error naming the first element that does not fit.
ClassicLayout check_classic_layout(const std::filesystem::path& path);

/// Inflates a compressed element's whole stream; empty when it ends where it should with its
/// checksum right, else what is wrong (matio stops at the bytes it needs and checks neither).
std::string check_compressed_stream(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t nbytes);

/// "Cannot read MAT file {path}: {reason}" as a Format error.
[[noreturn]] void fail_damaged(const std::filesystem::path& path, const std::string& reason);

}  // namespace kaldex::mat
