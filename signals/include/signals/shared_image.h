#pragma once
// A read-only mapping of a memory file that a reader process filled, and the sample store
// that lets arrays point straight into it: every array keeps the mapping alive, and the last
// one to go unmaps it.

#include <cstddef>
#include <memory>
#include <span>

#include "kaldex/array.h"

namespace tavrel {

/// One mapped image, unmapped on destruction.
class SharedImage {
  public:
    /// Seals the memory file fd against shrinking and maps the whole of it read-only; its
    /// writer must have finished with it.
    static std::shared_ptr<const SharedImage> map(int fd);
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    std::span<const std::byte> bytes() const noexcept { return {base_, size_}; }

  private:
    SharedImage(const std::byte* base, std::size_t size) : base_(base), size_(size) {}
    const std::byte* base_;
    std::size_t size_;
};

/// Fixed-width samples inside a mapped image.
class MappedStore final : public kaldex::ElementStore {
  public:
    MappedStore(std::shared_ptr<const SharedImage> image, const void* data, std::size_t count)
        : image_(std::move(image)), data_(data), count_(count) {}
    std::size_t size() const noexcept override { return count_; }
    const void* data() const noexcept override { return data_; }

  private:
    std::shared_ptr<const SharedImage> image_;
    const void* data_;
    std::size_t count_;
};

}  // namespace tavrel
