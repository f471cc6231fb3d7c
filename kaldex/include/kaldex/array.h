#pragma once
// Array: an n-dimensional, row-major, immutable array whose samples live in a shared buffer, so
// records, store entries and plot channels hold the same samples without copying them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kaldex/dtype.h"

namespace kaldex {

class Value;
class Array;
using Shape = std::vector<std::size_t>;

std::size_t element_count(const Shape& shape) noexcept;

/// The shared sample buffer behind one or more arrays.
class ElementStore {
  public:
    virtual ~ElementStore() = default;
    virtual std::size_t size() const noexcept = 0;
    /// Contiguous fixed-width elements (nullptr for generic stores and may be for empty ones).
    virtual const void* data() const noexcept = 0;
    /// Whether elements are Values delivered by GenericStore::get.
    virtual bool holds_values() const noexcept { return false; }
};

/// Fixed-width samples in a vector of their storage type.
template <class T>
class VectorStore final : public ElementStore {
  public:
    explicit VectorStore(std::vector<T> values) : values_(std::move(values)) {}
    std::size_t size() const noexcept override { return values_.size(); }
    const void* data() const noexcept override { return values_.data(); }

  private:
    std::vector<T> values_;
};

/// Generic elements, delivered one at a time as Values.
class GenericStore : public ElementStore {
  public:
    const void* data() const noexcept override { return nullptr; }
    bool holds_values() const noexcept override { return true; }
    virtual Value get(std::size_t index) const = 0;
    /// The text at index when the element is a text (fast path for text columns).
    virtual bool text_at(std::size_t index, std::string_view& out) const = 0;
};

/// Builds a compact text vector: one byte buffer, one offset per entry and a validity mask, so a
/// column of millions of texts costs a handful of allocations.
class TextVectorBuilder {
  public:
    void reserve(std::size_t entries, std::size_t bytes);
    void push(std::string_view text);
    void push_absent();
    /// Appends every entry of other, in order, at the cost of a few block copies (readers build
    /// parts on several threads and join them).
    void append(const TextVectorBuilder& other);
    std::size_t size() const noexcept { return valid_.size(); }
    std::size_t byte_size() const noexcept { return bytes_.size(); }
    /// A one-dimensional array (or one of the given shape) of the collected entries.
    Array finish(DType dtype = DType::Object, std::optional<Shape> shape = {});
    /// A one-dimensional text vector made straight from its buffers, for readers whose decoders
    /// already laid the texts out back to back: entry i is bytes[offsets[i], offsets[i + 1]) when
    /// valid[i] is nonzero, else absent. Throws std::invalid_argument unless offsets has one more
    /// element than valid, starts at 0, never decreases and ends at bytes.size().
    static Array from_buffers(std::string bytes, std::vector<std::uint64_t> offsets, std::vector<std::uint8_t> valid,
                              DType dtype = DType::Object);

  private:
    std::string bytes_;
    std::vector<std::uint64_t> offsets_{0};
    std::vector<std::uint8_t> valid_;
};

class Array {
  public:
    /// An empty one-dimensional float64 array.
    Array();

    /// Fixed-width samples of dtype (T its storage type); one-dimensional unless a shape of the
    /// same element count is given.
    template <class T>
    static Array from_vector(DType dtype, std::vector<T> values, std::optional<Shape> shape = {},
                             TimeUnit unit = TimeUnit::Nanoseconds) {
        static_assert(std::is_trivially_copyable_v<T>);
        const std::size_t n = values.size();
        return Array(dtype, unit, shape ? std::move(*shape) : Shape{n},
                     std::make_shared<VectorStore<T>>(std::move(values)));
    }
    static Array from_doubles(std::vector<double> values, std::optional<Shape> shape = {});
    static Array datetimes(std::vector<std::int64_t> ns, std::optional<Shape> shape = {});
    /// A generic array of Values.
    static Array from_values(std::vector<Value> values, std::optional<Shape> shape = {}, DType dtype = DType::Object);
    /// A zero-dimensional array holding one sample.
    template <class T>
    static Array scalar(DType dtype, T value, TimeUnit unit = TimeUnit::Nanoseconds) {
        return from_vector(dtype, std::vector<T>{value}, Shape{}, unit);
    }
    /// Wraps an existing store (for readers that build their own generic stores).
    static Array from_store(DType dtype, Shape shape, std::shared_ptr<const ElementStore> store,
                            TimeUnit unit = TimeUnit::Nanoseconds) {
        return Array(dtype, unit, std::move(shape), std::move(store));
    }

    DType dtype() const noexcept { return dtype_; }
    TimeUnit unit() const noexcept { return unit_; }
    std::string dtype_name() const { return kaldex::dtype_name(dtype_, unit_); }
    const Shape& shape() const noexcept { return shape_; }
    std::size_t ndim() const noexcept { return shape_.size(); }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    /// The contiguous samples; T must be the storage type of dtype().
    template <class T>
    std::span<const T> values() const {
        check_storage(sizeof(T), std::is_same_v<T, Value>);
        return {static_cast<const T*>(store_->data()) + offset_, size_};
    }
    template <DType D>
    std::span<const storage_t<D>> values_of() const {
        return values<storage_t<D>>();
    }

    /// Element at a row-major flat index as a generic value (numbers as plain numbers,
    /// date-times as date-time values).
    Value at(std::size_t flat_index) const;
    /// Element at a flat index as a 64-bit real: booleans 0/1, complex by magnitude,
    /// date-times and durations by their count, not-a-time and generic elements as NaN.
    double real_at(std::size_t flat_index) const;
    /// Text at a flat index when the element is a text.
    bool text_at(std::size_t flat_index, std::string_view& out) const;

    /// All elements as 64-bit reals (complex by magnitude), see real_at.
    std::vector<double> to_float64() const;

    /// A one-dimensional view of count elements from start; shares the buffer.
    Array flat_slice(std::size_t start, std::size_t count) const;
    /// The same elements under another shape of equal element count; shares the buffer.
    Array reshape(Shape shape) const;
    /// Row i of a two-dimensional array (shares the buffer).
    Array row(std::size_t i) const;
    /// Column j of a two-dimensional array (copied: columns are strided).
    Array column(std::size_t j) const;

    const std::shared_ptr<const ElementStore>& store() const noexcept { return store_; }
    std::size_t offset() const noexcept { return offset_; }

    /// Same dtype, shape and elements (NaN equals NaN).
    friend bool operator==(const Array& a, const Array& b);

  private:
    /// Checks that the shape's element count matches the store.
    Array(DType dtype, TimeUnit unit, Shape shape, std::shared_ptr<const ElementStore> store);
    void check_storage(std::size_t element_size, bool generic) const;
    const GenericStore* generic() const noexcept;

    DType dtype_ = DType::Float64;
    TimeUnit unit_ = TimeUnit::Nanoseconds;
    Shape shape_{0};
    std::shared_ptr<const ElementStore> store_;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
};

}  // namespace kaldex
