#include "common/parallel_for.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kaldex {

namespace {

// The probe of this thread's runs; a test seam, null outside tests.
thread_local ThreadCountProbe* active_probe = nullptr;

/// One parallel_for call: its tasks, claimed one index at a time by the caller and its helpers.
struct Run {
    const std::function<void(std::size_t)>& task;
    std::size_t count;
    std::vector<std::exception_ptr> errors;
    std::atomic<std::size_t> next{0};
    std::size_t helpers_wanted;  // pool threads that may still join; guarded by the pool's mutex
    std::size_t helpers_busy = 0;  // pool threads inside work(); guarded by the pool's mutex

    Run(const std::function<void(std::size_t)>& t, std::size_t n, std::size_t helpers)
        : task(t), count(n), errors(n), helpers_wanted(helpers) {}

    void work() noexcept {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                task(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    }
};

/// Threads that live as long as the process and help the runs in turn, so that a run costs no
/// thread starts and each thread keeps its own caches (fonts, allocator arenas) from run to run.
/// A run's caller works on it too and waits only for the helpers that joined, so a task may
/// itself start a run without waiting on threads that are busy with the outer one.
class WorkerPool {
  public:
    static WorkerPool& instance() {
        static const bool made = [] {  // once, however many threads ask first
            current() = new WorkerPool;
            pthread_atfork(nullptr, nullptr, [] { current() = new WorkerPool; });  // the child has no workers
            return true;
        }();
        (void)made;
        return *current();
    }

    void run(Run& job) {
        if (job.helpers_wanted > 0) {
            std::unique_lock lock(mutex_);
            while (threads_ < job.helpers_wanted) start_thread();  // throws as std::thread does, nothing posted
            queue_.push_back(&job);
            lock.unlock();
            wake_.notify_all();
        }
        job.work();
        std::unique_lock lock(mutex_);
        std::erase(queue_, &job);  // helpers that have not joined yet are not needed any more
        job.helpers_wanted = 0;
        done_.wait(lock, [&] { return job.helpers_busy == 0; });
    }

  private:
    // Never destroyed: its threads may still be waiting when static objects are torn down.
    static WorkerPool*& current() {
        static WorkerPool* pool = nullptr;
        return pool;
    }

    void start_thread() {
        std::thread(&WorkerPool::serve, this).detach();
        ++threads_;
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !queue_.empty(); });
            Run& job = *queue_.front();
            if (--job.helpers_wanted == 0) queue_.pop_front();
            ++job.helpers_busy;
            lock.unlock();
            job.work();
            lock.lock();
            if (--job.helpers_busy == 0) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Run*> queue_;
    std::size_t threads_ = 0;
};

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
    const std::size_t cap = max_threads == ALL_CORES ? worker_count() : max_threads;
    const std::size_t threads = std::max<std::size_t>(1, std::min({count, worker_count(), cap}));
    if (active_probe) active_probe->record(threads);
    Run job(task, count, threads - 1);
    if (threads == 1)
        job.work();
    else
        WorkerPool::instance().run(job);
    for (const auto& e : job.errors) {
        if (e) std::rethrow_exception(e);
    }
}

}  // namespace kaldex
