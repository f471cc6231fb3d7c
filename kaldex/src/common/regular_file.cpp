#include "common/regular_file.h"

#include <string>
#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::detail {

namespace {

const char* kind_of(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
        case file_type::directory: return "a directory";
        case file_type::fifo: return "a named pipe";
        case file_type::character:
        case file_type::block: return "a device";
        case file_type::socket: return "a socket";
        default: return "a special file";
    }
}

}  // namespace

void require_regular_file(const std::filesystem::path& path, std::string_view what) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec) fail(ErrorKind::IO, "Cannot open " + path_text(path) + ": " + ec.message());
    if (status.type() == std::filesystem::file_type::regular) return;
    fail(ErrorKind::InvalidValue,
         "Expected " + std::string(what) + ", got " + kind_of(status.type()) + ": " + path_text(path));
}

}  // namespace kaldex::detail
