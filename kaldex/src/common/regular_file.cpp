/*
 * Refuses input that is not a regular file, by path or by open descriptor. Both overloads only
 * fetch the status and pass it with the errno to one shared check, so their messages agree.
 */
#include "common/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::detail {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

/// error is the errno of a failed stat or fstat that filled info, 0 after success.
void check_status(int error, const struct stat& info, const std::filesystem::path& path, std::string_view what) {
    // Tested before the mode, which means nothing after a failed call: a zeroed one would be
    // reported as "a special file".
    if (error != 0)
        fail(ErrorKind::IO, "Cannot open " + path_text(path) + ": " + std::generic_category().message(error));
    if (S_ISREG(info.st_mode)) return;
    fail(ErrorKind::InvalidValue,
         "Expected " + std::string(what) + ", got " + kind_of(info.st_mode) + ": " + path_text(path));
}

}  // namespace

void require_regular_file(const std::filesystem::path& path, std::string_view what) {
    struct stat info {};
    // errno is read only after a failure, because a successful call does not reset it.
    const int error = ::stat(path.c_str(), &info) == 0 ? 0 : errno;
    check_status(error, info, path, what);
}

void require_regular_file(int fd, const std::filesystem::path& path, std::string_view what) {
    struct stat info {};
    const int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    check_status(error, info, path, what);
}

}  // namespace kaldex::detail
