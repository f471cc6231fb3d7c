#include "signals/shared_image.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <stdexcept>

namespace tavrel {

std::shared_ptr<const SharedImage> SharedImage::map(int fd) {
    // Sealed against shrinking first, so that no page of the mapping can vanish under an array.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK) != 0 || !(fcntl(fd, F_GET_SEALS) & F_SEAL_SHRINK))
        throw std::runtime_error("reader image cannot be sealed");
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 0) throw std::runtime_error("reader image has no size");
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::byte* base = nullptr;
    if (size > 0) {
        // Not populated: the image may hold the holes of the reader's freed allocations, which
        // take no memory as long as nothing reads them.
        void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) throw std::runtime_error("reader image cannot be mapped");
        madvise(p, size, MADV_HUGEPAGE);  // taken where shared memory may use huge pages
        base = static_cast<const std::byte*>(p);
    }
    return std::shared_ptr<const SharedImage>(new SharedImage(base, size));
}

SharedImage::~SharedImage() {
    if (base_) munmap(const_cast<std::byte*>(base_), size_);
}

}  // namespace tavrel
