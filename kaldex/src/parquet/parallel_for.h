#pragma once
// Runs independent tasks on a few threads. The first failing task in task order decides the
// error, so messages are the same as on one thread.

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace kaldex::detail {

/// Runs task(0) ... task(count - 1) on at most max_threads threads (the hardware's by default).
inline void parallel_for(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t max_threads = 0) {
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    if (max_threads == 0) max_threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min(count, max_threads);
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    pool.clear();  // joins
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

}  // namespace kaldex::detail
