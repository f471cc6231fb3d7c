#include "common/parallel_for.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

namespace kaldex {

namespace {

// The probe of this thread's runs; a test seam, null outside tests.
thread_local ThreadCountProbe* active_probe = nullptr;

}  // namespace

ThreadCountProbe::ThreadCountProbe() : outer_(active_probe) {
    active_probe = this;
}
ThreadCountProbe::~ThreadCountProbe() {
    active_probe = outer_;
}
void ThreadCountProbe::record(std::size_t threads) noexcept {
    most_threads_ = std::max(most_threads_, threads);
}

std::size_t worker_count() noexcept {
    // The CPU mask, not the machine: under taskset or a container's limit fewer cores are ours.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int n = CPU_COUNT(&mask);
        if (n > 0) return static_cast<std::size_t>(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& task, std::size_t max_threads) {
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    const std::size_t cap = max_threads == ALL_CORES ? worker_count() : max_threads;
    const std::size_t threads = std::max<std::size_t>(1, std::min({count, worker_count(), cap}));
    if (active_probe) active_probe->record(threads);
    if (threads == 1) {
        work();
    } else {
        std::vector<std::jthread> pool;
        pool.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
    }  // the pool joins here
    for (const auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

}  // namespace kaldex
