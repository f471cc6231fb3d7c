#pragma once
// Runs independent tasks on the machine's cores and waits for all of them.

#include <cstddef>
#include <functional>

namespace kaldex::detail {

/// The number of worker threads worth starting.
std::size_t worker_count() noexcept;

/// Calls task(i) for every i in [0, count), on up to max_threads threads (the calling thread is
/// one of them). When tasks throw, the exception of the lowest index is rethrown, so results
/// match a run on one thread.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& task,
                  std::size_t max_threads = worker_count());

}  // namespace kaldex::detail
