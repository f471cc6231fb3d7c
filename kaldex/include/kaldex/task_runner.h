#pragma once
// The one task runner: runs independent tasks on the cores this process may use and waits for
// all of them, handing the first failure to the caller.

#include <cstddef>
#include <functional>

namespace kaldex {

/// The number of worker threads worth starting: the cores in this process's CPU mask.
std::size_t worker_count() noexcept;

/// The max_threads of parallel_for that means every core: worker_count() threads.
inline constexpr std::size_t ALL_CORES = 0;

/// Calls task(i) for every i in [0, count), on up to max_threads threads (the calling thread is
/// one of them; ALL_CORES for worker_count() of them, never more). When tasks throw, the
/// exception of the lowest index is rethrown, so results match a run on one thread.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t max_threads = ALL_CORES);

/// A test seam: while one lives, the runs that the thread which made it starts record how many
/// threads they used. Nothing is recorded when none lives.
class ThreadCountProbe {
  public:
    ThreadCountProbe();
    ~ThreadCountProbe();
    ThreadCountProbe(const ThreadCountProbe&) = delete;
    ThreadCountProbe& operator=(const ThreadCountProbe&) = delete;

    /// The most threads any recorded run used (0 before the first run).
    std::size_t most_threads() const noexcept { return most_threads_; }
    void record(std::size_t threads) noexcept;

  private:
    ThreadCountProbe* outer_;
    std::size_t most_threads_ = 0;
};

}  // namespace kaldex
