/*
 * Keeps one growing block of raw bytes that begins on the heap and moves to mapped pages once its
 * capacity reaches MAPPED_FROM. mapped_ records which of the two holds data_, so that growing and
 * freeing use the matching calls; a block once mapped stays so until release.
 */
#include "csv/growable_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kaldex::csv {

namespace {

constexpr std::size_t MAPPED_FROM = std::size_t{1} << 18;
// Blocks this large (whole columns, mostly) take huge pages where the system offers them on
// request: a fault per 2 MiB instead of per 4 KiB, at most one partly used huge page per block.
constexpr std::size_t HUGE_FROM = std::size_t{2} << 20;

void ask_for_huge_pages(void* p, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    if (bytes >= HUGE_FROM) ::madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

void* map_pages(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

}  // namespace

// The source is left empty and unmapped, so its destructor frees nothing.
GrowableBytes::GrowableBytes(GrowableBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

GrowableBytes& GrowableBytes::operator=(GrowableBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void GrowableBytes::grow(std::size_t bytes) {
    // Capacities double from 64: a first request for 100 bytes gives 128. The test before each
    // doubling keeps wanted from wrapping to zero, which would loop for ever.
    std::size_t wanted = capacity_ < 64 ? 64 : capacity_;
    while (wanted < bytes) {
        if (wanted > SIZE_MAX / 2) throw std::bad_alloc();
        wanted *= 2;
    }
    if (mapped_) {
        // On failure the old block stays valid and the members still describe it.
        void* p = ::mremap(data_, capacity_, wanted, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = p;
    } else if (wanted >= MAPPED_FROM) {
        void* p = map_pages(wanted);
        // The count of bytes in use is not known here, so the whole old capacity is copied.
        if (data_) std::memcpy(p, data_, capacity_);
        std::free(data_);
        data_ = p;
        mapped_ = true;
    } else {
        void* p = std::realloc(data_, wanted);
        if (!p) throw std::bad_alloc();
        data_ = p;
    }
    capacity_ = wanted;
    // Asked after each growth, since the block may have passed HUGE_FROM just now.
    if (mapped_) ask_for_huge_pages(data_, capacity_);
}

void GrowableBytes::release() noexcept {
    if (mapped_)
        ::munmap(data_, capacity_);
    else
        std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    mapped_ = false;
}

}  // namespace kaldex::csv
