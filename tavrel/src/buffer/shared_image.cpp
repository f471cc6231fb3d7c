/*
 * Maps a sealed memory file read-only and counts the images alive. map_sealed checks the seals
 * before it takes the size, so neither size nor contents can change afterwards; the destructor
 * undoes the mapping and the count.
 */
#include "buffer/shared_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <stdexcept>

namespace tavrel {

namespace {

std::atomic<std::size_t> g_mapped{0};

constexpr int REQUIRED_SEALS = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

}  // namespace

std::shared_ptr<const SharedImage> SharedImage::map_sealed(int fd) {
    const int seals = fcntl(fd, F_GET_SEALS);
    // A failed call returns -1, which has every bit set and would pass the mask test alone.
    if (seals < 0 || (seals & REQUIRED_SEALS) != REQUIRED_SEALS) throw std::runtime_error("reader image is not sealed");
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0) throw std::runtime_error("reader image has no size");
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::byte* base = nullptr;
    // mmap refuses a length of zero, so an empty image keeps a null base, which the destructor
    // does not unmap.
    if (size > 0) {
        void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) throw std::runtime_error("reader image cannot be mapped");
        base = static_cast<const std::byte*>(p);
    }
    g_mapped.fetch_add(1);
    return std::shared_ptr<const SharedImage>(new SharedImage(base, size));
}

SharedImage::~SharedImage() {
    if (base_) munmap(const_cast<std::byte*>(base_), size_);
    g_mapped.fetch_sub(1);
}

std::size_t mapped_image_count() noexcept { return g_mapped.load(); }

}  // namespace tavrel
