#include "common/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "common/regular_file.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::detail {

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

void fail_open(std::string_view kind, const std::filesystem::path& path, int error_number) {
    // The generic category's text is strerror's, without strerror's shared buffer.
    fail(ErrorKind::IO, "Cannot open " + std::string(kind) + " file " + path_text(path) + ": " +
                            std::generic_category().message(error_number));
}

FileDescriptor open_input_file(std::string_view kind, const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) fail_open(kind, path, errno);
    // Checked on what was opened: a pipe or device put in place after the path check is refused
    // before the first read.
    require_regular_file(file.get(), path, std::string(kind == "HDF5" ? "an " : "a ") + std::string(kind) + " file");
    return file;
}

std::ifstream open_input_stream(std::string_view kind, const std::filesystem::path& path) {
    open_input_file(kind, path);
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    // Only a change between the two opens gets here; the stream may not have set errno.
    if (!in) fail_open(kind, path, errno != 0 ? errno : EIO);
    return in;
}

bool read_exactly(const FileDescriptor& file, std::uint64_t offset, void* out, std::size_t size) noexcept {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = ::pread(file.get(), bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

}  // namespace kaldex::detail
