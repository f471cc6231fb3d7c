#include "sample_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>

#include "kaldex/file_range.h"
#include "left_runs.h"
#include "signals/record_wire.h"

namespace tavrel::reader {

namespace {

// Below this an allocation is no sample buffer worth sharing, and a page of its own would waste.
constexpr std::size_t LARGE = std::size_t{1} << 20;
// The file is sparse: rounding an offset up to a huge page costs no memory.
constexpr std::uint64_t HUGE_PAGE = std::uint64_t{2} << 20;

std::uint64_t page_rounded(std::uint64_t n) {
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

class Arena final : public AnswerImage, public kaldex::ContiguousFill {
  public:
    Arena() : fd_(memfd_create("tavrel-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING)) {}

    int fd() const override { return fd_; }

    std::uint64_t reserve(std::size_t bytes) override {
        const std::lock_guard lock(mutex_);
        return take(bytes);
    }

    std::optional<std::uint64_t> offset_of(const void* data, std::size_t bytes) const override {
        const std::lock_guard lock(mutex_);
        const auto* p = static_cast<const char*>(data);
        auto it = regions_.upper_bound(p);
        if (it == regions_.begin()) return std::nullopt;
        --it;
        const auto [base, region] = *it;
        if (p + bytes > base + region.bytes) return std::nullopt;
        const std::uint64_t offset = region.offset + static_cast<std::uint64_t>(p - base);
        if (offset % wire::SAMPLE_ALIGNMENT != 0) return std::nullopt;
        return offset;
    }

    std::optional<std::uint64_t> file_offset_of(const void* data, std::size_t bytes) const override {
        return left_file_offset(data, bytes);
    }

    /// The samples of a whole arena allocation are left in the file, for the application to read
    /// from there: nothing is read here, nor written to the image.
    bool fill(int fd, std::uint64_t offset, void* buffer, std::size_t bytes) override {
        {
            const std::lock_guard lock(mutex_);
            const auto it = regions_.find(static_cast<const char*>(buffer));
            if (it != regions_.end() && it->second.bytes == bytes &&
                leave_run(static_cast<char*>(buffer), bytes, it->second.offset, fd_, fd, offset))
                return true;
        }
        return kaldex::read_file_range(fd, offset, buffer, bytes);
    }

    /// A new mapping of fresh file pages; nullptr when the file cannot provide one.
    void* allocate(std::size_t bytes) {
        if (fd_ < 0) return nullptr;
        const std::lock_guard lock(mutex_);
        const std::uint64_t offset = take(bytes);
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, static_cast<off_t>(offset));
        if (p == MAP_FAILED) return nullptr;
        madvise(p, bytes, MADV_HUGEPAGE);  // taken where shared memory may use huge pages
        regions_.emplace(static_cast<const char*>(p), Region{offset, bytes});
        return p;
    }

    /// Releases an allocation of the arena (its pages leave the file too); false for any other.
    bool release(void* p) {
        std::unique_lock lock(mutex_);
        const auto it = regions_.find(static_cast<const char*>(p));
        if (it == regions_.end()) return false;
        // The map's node is freed after the lock is let go: freeing it comes back here.
        const auto node = regions_.extract(it);
        forget_run(static_cast<const char*>(p));
        lock.unlock();
        const Region& region = node.mapped();
        munmap(p, region.bytes);
        fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(region.offset),
                  static_cast<off_t>(page_rounded(region.bytes)));
        return true;
    }

  private:
    struct Region {
        std::uint64_t offset;
        std::size_t bytes;
    };

    /// Room at the end of the file, page-aligned (so also sample-aligned), on a huge-page
    /// boundary when it can hold a huge page; mutex_ held.
    std::uint64_t take(std::size_t bytes) {
        const std::uint64_t offset = bytes >= HUGE_PAGE ? (end_ + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE : end_;
        end_ = page_rounded(offset + bytes);
        if (ftruncate(fd_, static_cast<off_t>(end_)) != 0) throw std::bad_alloc();
        return offset;
    }

    int fd_;
    mutable std::mutex mutex_;
    std::uint64_t end_ = 0;
    std::map<const char*, Region> regions_;
};

Arena& arena() {
    // Never destroyed: allocations may be released after static destruction has begun.
    static Arena* const instance = new Arena();
    return *instance;
}

void* allocate(std::size_t bytes) {
    if (bytes >= LARGE) {
        try {
            if (void* p = arena().allocate(bytes)) return p;
        } catch (const std::bad_alloc&) {}
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void release(void* p) noexcept {
    if (!p) return;
    // Arena allocations start on a page; anything else is the heap's, without taking the lock.
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (reinterpret_cast<std::uintptr_t>(p) % page != 0 || !arena().release(p)) std::free(p);
}

}  // namespace

AnswerImage& sample_arena() {
    return arena();
}

void leave_contiguous_samples_in_file() {
    kaldex::set_contiguous_fill(&arena());
}

}  // namespace tavrel::reader

// The replaceable allocation functions, so that every large vector and array goes to the arena.
void* operator new(std::size_t bytes) {
    if (void* p = tavrel::reader::allocate(bytes)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) {
    return operator new(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return tavrel::reader::allocate(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return tavrel::reader::allocate(bytes);
}
void operator delete(void* p) noexcept {
    tavrel::reader::release(p);
}
void operator delete[](void* p) noexcept {
    tavrel::reader::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    tavrel::reader::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    tavrel::reader::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    tavrel::reader::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    tavrel::reader::release(p);
}
