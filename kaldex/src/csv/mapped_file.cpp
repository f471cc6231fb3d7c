/*
 * Maps a regular file read-only and owns the mapping until destruction. Anything that is not a
 * regular file, or has no bytes, leaves data_ null and size_ zero, a state that release and the
 * destructor both accept.
 */
#include "csv/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/input_file.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::csv {

namespace {

[[noreturn]] void fail_io(const char* what, const std::filesystem::path& path) {
    fail(ErrorKind::IO, std::string("Cannot ") + what + " " + path_text(path) + ": " + std::strerror(errno));
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
    const detail::FileDescriptor fd = detail::open_input_file("CSV", path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) fail_io("read", path);
    // mmap rejects a length of zero, so an empty file must return before it.
    if (!S_ISREG(info.st_mode) || info.st_size == 0) return;  // nothing to map: read as empty
    size_ = static_cast<std::size_t>(info.st_size);
    // The mapping remains valid after the descriptor is closed.
    data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data_ == MAP_FAILED) {
        data_ = nullptr;
        size_ = 0;
        fail_io("map", path);
    }
}

MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

void MappedFile::release(std::size_t begin, std::size_t end) const noexcept {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    end = std::min(end, size_);
    // Rounds inwards to leave partly covered pages alone: with 4096-byte pages, 100 to 10000
    // releases 4096 to 8192. A range within one page gives first >= last and releases nothing.
    const std::size_t first = (begin + page - 1) / page * page, last = end / page * page;
    if (data_ && first < last) ::madvise(static_cast<char*>(data_) + first, last - first, MADV_DONTNEED);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(data_, size_);
}

}  // namespace kaldex::csv
