#pragma once
// The heap bytes this test program holds, counted by its own operator new and delete.

#include <cstddef>

namespace heap_count {

std::size_t live_bytes() noexcept;
/// From now on, peak_bytes() is the most held since.
void restart_peak() noexcept;
std::size_t peak_bytes() noexcept;

}  // namespace heap_count
