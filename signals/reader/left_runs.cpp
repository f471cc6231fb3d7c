#include "left_runs.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>

namespace tavrel::reader {

namespace {

enum State : int { Left, Filling, Filled, Gone };

struct Run {
    char* base = nullptr;
    std::size_t bytes = 0;
    std::uint64_t image_offset = 0;
    std::uint64_t file_offset = 0;
    int image_fd = -1;
    int fd = -1;  // the reader's own duplicate: the library closes its descriptor when it is done
    std::atomic<int> state{Gone};
};

// A fixed table, since the fault handler may neither lock nor allocate; runs are 32 MiB at least.
constexpr std::size_t MAX_RUNS = 4096;
Run runs[MAX_RUNS];
std::atomic<std::size_t> run_count{0};

/// Copies the run's bytes from the file into the image file (the mapping stays untouchable
/// until they are all there, so no other thread can see them half-filled).
bool copy_into_image(const Run& run) {
    char buffer[16384];
    for (std::size_t done = 0; done < run.bytes;) {
        const std::size_t want = run.bytes - done < sizeof buffer ? run.bytes - done : sizeof buffer;
        const ssize_t n = pread(run.fd, buffer, want, static_cast<off_t>(run.file_offset + done));
        if (n <= 0) return false;
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = pwrite(run.image_fd, buffer + put, static_cast<std::size_t>(n - put),
                                     static_cast<off_t>(run.image_offset + done + static_cast<std::size_t>(put)));
            if (w <= 0) return false;
            put += w;
        }
        done += static_cast<std::size_t>(n);
    }
    return mprotect(run.base, run.bytes, PROT_READ | PROT_WRITE) == 0;
}

void on_fault(int, siginfo_t* info, void*) {
    const char* address = static_cast<const char*>(info->si_addr);
    const std::size_t n = run_count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i) {
        Run& run = runs[i];
        if (address < run.base || address >= run.base + run.bytes) continue;
        int expected = Left;
        if (run.state.compare_exchange_strong(expected, Filling)) {
            if (!copy_into_image(run)) {
                run.state.store(Gone);  // so that threads waiting for it crash too, not spin
                break;
            }
            run.state.store(Filled, std::memory_order_release);
            return;
        }
        while (expected == Filling) expected = run.state.load(std::memory_order_acquire);
        if (expected == Filled) return;
        break;
    }
    // Not a left run, or one the file no longer holds: the fault ends the reader as it would have.
    signal(SIGSEGV, SIG_DFL);
}

void install_handler() {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

}  // namespace

bool leave_run(char* base, std::size_t bytes, std::uint64_t image_offset, int image_fd, int fd,
               std::uint64_t file_offset) {
    static const bool installed = (install_handler(), true);
    (void)installed;
    const std::size_t i = run_count.load();
    if (i == MAX_RUNS) return false;
    Run& run = runs[i];
    run.fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (run.fd < 0) return false;
    if (mprotect(base, bytes, PROT_NONE) != 0) {
        close(run.fd);
        return false;
    }
    run.base = base;
    run.bytes = bytes;
    run.image_offset = image_offset;
    run.file_offset = file_offset;
    run.image_fd = image_fd;
    run.state.store(Left);
    run_count.store(i + 1, std::memory_order_release);
    return true;
}

std::optional<std::uint64_t> left_file_offset(const void* data, std::size_t bytes) {
    const char* p = static_cast<const char*>(data);
    const std::size_t n = run_count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i) {
        const Run& run = runs[i];
        if (run.state.load() != Left || p < run.base || p + bytes > run.base + run.bytes) continue;
        return run.file_offset + static_cast<std::uint64_t>(p - run.base);
    }
    return std::nullopt;
}

void forget_run(const char* base) {
    const std::size_t n = run_count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i) {
        Run& run = runs[i];
        if (run.base != base || run.state.load() == Gone) continue;
        run.state.store(Gone);
        close(run.fd);
    }
}

}  // namespace tavrel::reader
