#pragma once
// Running out of memory while reading a file ends in one clear error that names the file and
// about how much reading it needed, whichever reader and thread ran short.

#include <cstdint>
#include <filesystem>
#include <new>

namespace kaldex::detail {

/// A failed allocation whose size is known.
class MemoryShortfall : public std::bad_alloc {
  public:
    explicit MemoryShortfall(std::uint64_t bytes) noexcept : bytes_(bytes) {}
    std::uint64_t bytes() const noexcept { return bytes_; }
    const char* what() const noexcept override { return "not enough memory"; }

  private:
    std::uint64_t bytes_;
};

/// True when the exception in flight means memory ran out: a failed allocation, or a thread
/// that could not start for want of memory for its stack.
bool memory_ran_out() noexcept;

/// Returns make(); running out of memory inside it is reported as needing bytes.
template <class Make>
auto allocating(std::uint64_t bytes, Make&& make) -> decltype(make()) {
    try {
        return make();
    } catch (const MemoryShortfall&) {
        throw;
    } catch (...) {
        if (!memory_ran_out()) throw;
        throw MemoryShortfall(bytes);
    }
}

/// The handler of every reader's entry point (a function-try-block): rethrows the exception in
/// flight, except that running out of memory becomes "Not enough memory to read {file} (needs
/// about {size})". An unknown size is replaced by the file's own size, the least a read takes.
[[noreturn]] void rethrow_read_failure(const std::filesystem::path& path);

}  // namespace kaldex::detail
