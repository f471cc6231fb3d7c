#pragma once
// A growable array of trivially copyable entries whose large blocks are mapped pages: growing
// remaps instead of copying, and freeing hands the pages straight back to the system, so the
// chunks of a large table do not linger in the allocator while their columns are joined.

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "kaldex/array.h"

namespace kaldex::csv {

/// Raw storage: heap memory below 256 KiB, mapped pages above.
class GrowableBytes {
  public:
    GrowableBytes() = default;
    GrowableBytes(const GrowableBytes&) = delete;
    GrowableBytes& operator=(const GrowableBytes&) = delete;
    GrowableBytes(GrowableBytes&& other) noexcept;
    GrowableBytes& operator=(GrowableBytes&& other) noexcept;
    ~GrowableBytes() { release(); }

    void* data() const noexcept { return data_; }
    std::size_t capacity() const noexcept { return capacity_; }
    /// Grows to at least bytes, keeping the contents; throws std::bad_alloc when out of memory.
    void grow(std::size_t bytes);
    void release() noexcept;

  private:
    void* data_ = nullptr;
    std::size_t capacity_ = 0;
    bool mapped_ = false;
};

template <class T>
class GrowableBuffer {
    static_assert(std::is_trivially_copyable_v<T>);
    template <class U>
    friend class GrowableBuffer;

  public:
    GrowableBuffer() = default;
    GrowableBuffer(GrowableBuffer&& other) noexcept : bytes_(std::move(other.bytes_)), size_(other.size_) {
        other.size_ = 0;
    }
    GrowableBuffer& operator=(GrowableBuffer&& other) noexcept {
        bytes_ = std::move(other.bytes_);
        size_ = other.size_;
        other.size_ = 0;
        return *this;
    }

    void push_back(const T& value) {
        if ((size_ + 1) * sizeof(T) > bytes_.capacity()) bytes_.grow((size_ + 1) * sizeof(T));
        static_cast<T*>(bytes_.data())[size_++] = value;
    }
    /// Appends count copies of value.
    void append(std::size_t count, const T& value) {
        if ((size_ + count) * sizeof(T) > bytes_.capacity()) bytes_.grow((size_ + count) * sizeof(T));
        for (std::size_t i = 0; i < count; ++i) static_cast<T*>(bytes_.data())[size_ + i] = value;
        size_ += count;
    }
    /// Appends count entries copied from values.
    void append(const T* values, std::size_t count) {
        reserve(size_ + count);
        if (count > 0) std::memcpy(static_cast<T*>(bytes_.data()) + size_, values, count * sizeof(T));
        size_ += count;
    }
    void reserve(std::size_t count) {
        if (count * sizeof(T) > bytes_.capacity()) bytes_.grow(count * sizeof(T));
    }
    T& operator[](std::size_t i) noexcept { return static_cast<T*>(bytes_.data())[i]; }
    const T& operator[](std::size_t i) const noexcept { return static_cast<const T*>(bytes_.data())[i]; }
    const T* data() const noexcept { return static_cast<const T*>(bytes_.data()); }
    /// The reserved storage, for writing entries in place (see set_size).
    T* data() noexcept { return static_cast<T*>(bytes_.data()); }
    /// Declares the first count entries written through data(); count must not pass the reserve.
    void set_size(std::size_t count) noexcept { size_ = count; }
    /// The same bytes seen as entries of another type of the same size, without copying.
    template <class U>
    GrowableBuffer<U> reinterpreted() && {
        static_assert(sizeof(U) == sizeof(T));
        GrowableBuffer<U> out;
        out.bytes_ = std::move(bytes_);
        out.size_ = size_;
        size_ = 0;
        return out;
    }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    void clear() noexcept {
        bytes_.release();
        size_ = 0;
    }

  private:
    GrowableBytes bytes_;
    std::size_t size_ = 0;
};

/// The samples of a finished column, kept in the buffer they were collected in.
template <class T>
class BufferStore final : public ElementStore {
  public:
    explicit BufferStore(GrowableBuffer<T> values) : values_(std::move(values)) {}
    std::size_t size() const noexcept override { return values_.size(); }
    const void* data() const noexcept override { return values_.data(); }

  private:
    GrowableBuffer<T> values_;
};

/// A one-dimensional array of dtype over the buffer, without copying it.
template <class T>
Array array_of(DType dtype, GrowableBuffer<T> values) {
    const std::size_t n = values.size();
    return Array::from_store(dtype, Shape{n}, std::make_shared<BufferStore<T>>(std::move(values)));
}

}  // namespace kaldex::csv
