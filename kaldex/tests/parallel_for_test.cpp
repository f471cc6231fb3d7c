// The task runner: how many threads a run may use, every task run once, the first error.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/parallel_for.h"

namespace kaldex::detail {
namespace {

TEST(ParallelFor, ThreadsFollowTheLimitTheTasksAndTheCores) {
    const std::size_t cores = worker_count();
    struct Case {
        std::size_t count, max_threads, threads;
    };
    // The expected number is the smallest of tasks, limit and cores, but at least 1. With 8 cores,
    // 3 tasks give 3 threads, 1000 tasks limited to 2 give 2, and no tasks still give 1.
    const Case cases[] = {
        {1000, ALL_CORES, cores},
        {1000, 1, 1},
        {1000, 2, std::min<std::size_t>(2, cores)},
        {1000, cores + 5, cores},
        {3, ALL_CORES, std::min<std::size_t>(3, cores)},
        {1, ALL_CORES, 1},
        {0, ALL_CORES, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> runs(c.count);
        ThreadCountProbe probe;
        parallel_for(
            c.count, [&](std::size_t i) { ++runs[i]; }, c.max_threads);
        EXPECT_EQ(probe.most_threads(), c.threads) << c.count << " tasks, at most " << c.max_threads;
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r == 1; }));
    }
}

TEST(ParallelFor, TheLowestFailingTaskDecides) {
    try {
        parallel_for(200, [](std::size_t i) {
            // Tasks 17, 67, 117 and 167 throw. Whichever fails first in time, the caller must get
            // the error of 17.
            if (i % 50 == 17) throw std::runtime_error("task " + std::to_string(i));
        });
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task 17");
    }
}

TEST(ParallelFor, RunsStartedFromTasksFinish) {
    // One counter for each pair of tasks: outer 2, inner 5 is counter 205. If outer tasks waiting
    // for their inner runs held up all threads, this test would hang rather than fail.
    std::vector<std::atomic<int>> runs(16 * 100);
    parallel_for(16, [&](std::size_t outer) {
        parallel_for(100, [&](std::size_t inner) { ++runs[outer * 100 + inner]; });
    });
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& r) { return r == 1; }));
}

TEST(ParallelFor, RunsReuseTheirThreads) {
    // A thread's own variable starts unset in every new thread, even one that reuses an old id.
    static thread_local bool served_before = false;
    std::atomic<std::size_t> new_threads{0};
    for (int run = 0; run < 50; ++run)
        parallel_for(64, [&](std::size_t) {
            // exchange returns the old value, so a thread counts only at its first task.
            if (!std::exchange(served_before, true)) ++new_threads;
            // The pause gives other threads time to take tasks, so that one thread does not finish
            // a run alone.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        });
    // The bound holds for all 50 runs together; new threads for each run would soon exceed it.
    EXPECT_LE(new_threads.load(), worker_count());
}

}  // namespace
}  // namespace kaldex::detail
