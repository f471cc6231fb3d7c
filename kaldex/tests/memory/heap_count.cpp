/*
 * Counts heap bytes by replacing the global operator new and delete: an allocation adds the
 * block's usable size to one atomic total, and its release takes the same size off. A second
 * atomic follows the highest total. To measure some work, call restart_peak before it and compare
 * peak_bytes with live_bytes after it.
 */
#include "memory/heap_count.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* counted(std::size_t size) {
    // malloc(0) may return null, which the next line would take for exhausted memory.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    const std::size_t now = live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t seen = peak.load();
    // A failed exchange reloads seen, so the loop ends once this thread has stored now or another
    // one has stored at least as much.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
    return p;
}

void uncounted(void* p) noexcept {
    if (!p) return;
    live.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

// The replaceable forms that everything else (nothrow, array, sized) ends in.
void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

namespace heap_count {

std::size_t live_bytes() noexcept {
    return live.load();
}

void restart_peak() noexcept {
    peak.store(live.load());
}

std::size_t peak_bytes() noexcept {
    return peak.load();
}

}  // namespace heap_count
