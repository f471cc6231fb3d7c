#include "kaldex/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace {

namespace fs = std::filesystem;

constexpr int MAX_LINKS = 40;       // the kernel's own limit on links in one lookup
constexpr int NAME_ATTEMPTS = 100;  // an unguessable name collides only by chance
// Finished stretches of this size start on their way to the disk while later ones are still
// being written, so that the flush of commit() has only the tail left to wait for.
constexpr std::int64_t WRITEBACK_STEP = std::int64_t{8} << 20;

[[noreturn]] void fail_write(const fs::path& target, int error) {
    fail(ErrorKind::IO, "Cannot write " + path_text(target) + ": " + std::generic_category().message(error));
}

/// Where target's symbolic links lead, followed one by one (the last may lead nowhere yet).
fs::path follow_links(const fs::path& target) {
    fs::path path = target;
    std::error_code ec;
    for (int hops = 0; fs::is_symlink(path, ec); ++hops) {
        if (hops == MAX_LINKS) fail_write(target, ELOOP);
        const fs::path link = fs::read_symlink(path, ec);
        if (ec) fail_write(target, ec.value());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

std::string random_suffix() {
    std::random_device device;
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", device(), device());
    return text;
}

/// The permission bits a replaced file had; none for a new file.
std::optional<mode_t> replaced_mode(const fs::path& target, const fs::path& destination) {
    struct stat info {};
    if (::stat(destination.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail_write(target, errno);
    }
    if (S_ISDIR(info.st_mode)) fail_write(target, EISDIR);
    if (!S_ISREG(info.st_mode)) fail(ErrorKind::IO, "Cannot write " + path_text(target) + ": not a regular file");
    return info.st_mode & 0777;
}

/// Makes the data of a completed rename durable; a folder that cannot be flushed (some
/// filesystems refuse) still holds the new file, so this is best effort.
void flush_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

}  // namespace

OutputFile::OutputFile(fs::path target) : target_(std::move(target)), destination_(follow_links(target_)) {
    const std::optional<mode_t> mode = replaced_mode(target_, destination_);
    const std::string prefix = "." + destination_.filename().string() + ".";
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = folder_of(destination_) / (prefix + random_suffix() + ".tmp");
        // The mode as any new file gets it: the umask applies.
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt + 1 == NAME_ATTEMPTS)) fail_write(target_, errno);
    }
    if (mode && ::fchmod(fd_, *mode) != 0) {
        const int error = errno;
        ::close(fd_);
        ::unlink(temporary_.c_str());
        fail_write(target_, error);
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
}

void OutputFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // No more than a step at a time, so that the disk starts on a long write before it ends.
        const std::size_t step = std::min(size, static_cast<std::size_t>(WRITEBACK_STEP));
        const ssize_t n = ::write(fd_, bytes, step);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_write(target_, errno);
        bytes += n;
        size -= static_cast<std::size_t>(n);
        written_ += n;
        if (written_ - handed_to_disk_ >= WRITEBACK_STEP) {
            // A hint only: its failures show in the flush of commit(), which still makes it all durable.
            ::sync_file_range(fd_, handed_to_disk_, written_ - handed_to_disk_, SYNC_FILE_RANGE_WRITE);
            handed_to_disk_ = written_;
        }
    }
}

void OutputFile::write_at(std::int64_t offset, const void* data, std::size_t size) {
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > written_) fail_write(target_, EINVAL);
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail_write(target_, errno);
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
}

void OutputFile::commit() {
    if (::fsync(fd_) != 0) fail_write(target_, errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) fail_write(target_, errno);
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) fail_write(target_, errno);
    committed_ = true;
    flush_folder(folder_of(destination_));
}

}  // namespace kaldex
