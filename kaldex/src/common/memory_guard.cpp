/*
 * Sorts failures by rethrowing the exception in flight and catching it by type, so both functions
 * must be called inside a catch handler; with nothing in flight a bare throw ends the program.
 */
#include "common/memory_guard.h"

#include <exception>
#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"

namespace kaldex::detail {

bool memory_ran_out() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::system_error& e) {
        return e.code() == std::errc::resource_unavailable_try_again;  // how std::thread reports it
    } catch (...) {}
    return false;
}

void rethrow_read_failure(const std::filesystem::path& path) {
    std::uint64_t bytes = 0;
    try {
        throw;
    } catch (const MemoryShortfall& e) {
        bytes = e.bytes();
    } catch (...) {
        if (!memory_ran_out()) throw;
    }
    // A plain bad_alloc carries no size, so the file's own stands in, or 0 if that query fails
    // too.
    if (bytes == 0) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        bytes = ec ? 0 : size;
    }
    fail(ErrorKind::IO,
         "Not enough memory to read " + path_text(path) + " (needs about " + byte_size_form(bytes) + ")");
}

}  // namespace kaldex::detail
