/*
 * Implements the library's shared-sample arrays: element access, views, copies and the storage for
 * values and text. An Array pairs an element type, a time unit and a shape with a store held
 * through a shared pointer to const, so copying an array or taking a slice, reshape or row shares
 * the samples. Access splits on the element type: generic types go through the virtual calls of a
 * GenericStore, while fixed types are dispatched to typed code by visit_fixed_dtype. Text columns
 * are gathered in a TextVectorBuilder, whose three buffers move into a store when it finishes.
 */
#include "kaldex/array.h"

#include <cmath>
#include <complex>
#include <stdexcept>

#include "kaldex/value.h"

namespace kaldex {

namespace {

// Holds one full Value per element. The view that text_at hands out points into the stored string,
// so it must not outlive the store.
class ValueStore final : public GenericStore {
  public:
    explicit ValueStore(std::vector<Value> values) : values_(std::move(values)) {}
    std::size_t size() const noexcept override { return values_.size(); }
    Value get(std::size_t i) const override { return values_[i]; }
    bool text_at(std::size_t i, std::string_view& out) const override {
        if (!values_[i].is_text()) return false;
        out = values_[i].as_text();
        return true;
    }

  private:
    std::vector<Value> values_;
};

// Packs all texts end to end: entry i is the bytes from offsets_[i] up to offsets_[i + 1], so
// offsets_ has one element more than valid_. The entries "ab", absent, "c" are stored as bytes
// "abc", offsets 0, 2, 2, 3 and valid 1, 0, 1.
class TextStore final : public GenericStore {
  public:
    TextStore(std::string bytes, std::vector<std::uint64_t> offsets, std::vector<std::uint8_t> valid)
        : bytes_(std::move(bytes)), offsets_(std::move(offsets)), valid_(std::move(valid)) {}
    std::size_t size() const noexcept override { return valid_.size(); }
    Value get(std::size_t i) const override {
        std::string_view text;
        if (!text_at(i, text)) return Value();
        return Value(std::string(text));
    }
    bool text_at(std::size_t i, std::string_view& out) const override {
        if (!valid_[i]) return false;
        out = std::string_view(bytes_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
        return true;
    }

  private:
    std::string bytes_;
    std::vector<std::uint64_t> offsets_;
    std::vector<std::uint8_t> valid_;
};

}  // namespace

// An empty shape gives 1, the single element of a zero-dimensional array; a 0 in the shape gives
// 0.
std::size_t element_count(const Shape& shape) noexcept {
    std::size_t n = 1;
    for (std::size_t d : shape) n *= d;
    return n;
}

void TextVectorBuilder::reserve(std::size_t entries, std::size_t bytes) {
    bytes_.reserve(bytes);
    offsets_.reserve(entries + 1);
    valid_.reserve(entries);
}

void TextVectorBuilder::push(std::string_view text) {
    bytes_.append(text);
    // Taken after the append, so it is the end of this entry and the start of the next.
    offsets_.push_back(bytes_.size());
    valid_.push_back(1);
}

// Repeats the last end, which keeps the offsets one longer than the flags. An empty text has the
// same offsets, so only the flag tells the two apart.
void TextVectorBuilder::push_absent() {
    offsets_.push_back(bytes_.size());
    valid_.push_back(0);
}

// Joins another builder's entries after this one's, skipping its leading 0 and shifting its ends
// by the bytes already here. With "ab" here (offsets 0, 2) and "c", "de" there (0, 1, 3), base is
// 2 and the result is 0, 2, 3, 5.
void TextVectorBuilder::append(const TextVectorBuilder& other) {
    const std::uint64_t base = bytes_.size();
    bytes_.append(other.bytes_);
    const std::size_t first = offsets_.size();
    offsets_.resize(first + other.valid_.size());
    for (std::size_t i = 0; i < other.valid_.size(); ++i) offsets_[first + i] = base + other.offsets_[i + 1];
    valid_.insert(valid_.end(), other.valid_.begin(), other.valid_.end());
}

Array TextVectorBuilder::finish(DType dtype, std::optional<Shape> shape) {
    const std::size_t n = valid_.size();
    auto store = std::make_shared<TextStore>(std::move(bytes_), std::move(offsets_), std::move(valid_));
    // Moved-from containers have unspecified contents, so each is reset; offsets_ needs its
    // leading 0 back before the builder can take new entries.
    bytes_.clear();
    offsets_.assign(1, 0);
    valid_.clear();
    return Array::from_store(dtype, shape ? std::move(*shape) : Shape{n}, std::move(store));
}

Array TextVectorBuilder::from_buffers(std::string bytes, std::vector<std::uint64_t> offsets,
                                      std::vector<std::uint8_t> valid, DType dtype) {
    // The size test comes first because it proves offsets non-empty, which front() and back()
    // require.
    bool fits = offsets.size() == valid.size() + 1 && offsets.front() == 0 && offsets.back() == bytes.size();
    // Correct ends are not enough: offsets 0, 4, 3 over 3 bytes pass the test above, yet the first
    // entry would run past the bytes.
    for (std::size_t i = 1; fits && i < offsets.size(); ++i) fits = offsets[i - 1] <= offsets[i];
    if (!fits) throw std::invalid_argument("TextVectorBuilder: the offsets do not fit the bytes");
    const std::size_t n = valid.size();
    auto store = std::make_shared<TextStore>(std::move(bytes), std::move(offsets), std::move(valid));
    return Array::from_store(dtype, Shape{n}, std::move(store));
}

Array::Array() : store_(std::make_shared<VectorStore<double>>(std::vector<double>{})) {}

Array::Array(DType dtype, TimeUnit unit, Shape shape, std::shared_ptr<const ElementStore> store)
    : dtype_(dtype), unit_(unit), shape_(std::move(shape)), store_(std::move(store)) {
    size_ = element_count(shape_);
    // The store must hold exactly as many elements as the shape; views, which cover part of a
    // store, are therefore made by copying an Array and adjusting it.
    if (!store_ || store_->size() != size_) throw std::invalid_argument("Array: shape does not match the samples");
    // generic() relies on this agreement for its unchecked cast.
    if (is_generic(dtype_) != store_->holds_values())
        throw std::invalid_argument("Array: element type does not match the store");
}

Array Array::from_doubles(std::vector<double> values, std::optional<Shape> shape) {
    return from_vector(DType::Float64, std::move(values), std::move(shape));
}

Array Array::datetimes(std::vector<std::int64_t> ns, std::optional<Shape> shape) {
    return from_vector(DType::DateTime, std::move(ns), std::move(shape));
}

Array Array::from_values(std::vector<Value> values, std::optional<Shape> shape, DType dtype) {
    // Read before the call, since the arguments may be evaluated in any order and one of them
    // moves values away.
    const std::size_t n = values.size();
    return Array(dtype, TimeUnit::Nanoseconds, shape ? std::move(*shape) : Shape{n},
                 std::make_shared<ValueStore>(std::move(values)));
}

void Array::check_storage(std::size_t element_size, bool generic) const {
    if (generic || is_generic(dtype_) || item_size(dtype_) != element_size)
        throw std::logic_error("Array::values: wrong storage type for " + dtype_name());
}

const GenericStore* Array::generic() const noexcept {
    return is_generic(dtype_) ? static_cast<const GenericStore*>(store_.get()) : nullptr;
}

// Numbers keep their stored type, so an int16 element comes back as an integer marked Int16. A
// time difference becomes a bare count, without its unit.
Value Array::at(std::size_t i) const {
    if (const GenericStore* g = generic()) return g->get(offset_ + i);
    return visit_fixed_dtype(dtype_, [&](auto tag) -> Value {
        constexpr DType D = decltype(tag)::value;
        const auto x = values_of<D>()[i];
        if constexpr (D == DType::Bool)
            return Value(x != 0);
        else if constexpr (D == DType::DateTime)
            return Value(DateTime{x});
        else if constexpr (D == DType::TimeDelta)
            return Value(static_cast<std::int64_t>(x));
        else if constexpr (D == DType::Float16)
            return Value(float16_to_double(x), D);
        else if constexpr (D == DType::Complex64 || D == DType::Complex128)
            return Value(std::complex<double>(x.real(), x.imag()), D);
        else if constexpr (D == DType::Float32 || D == DType::Float64)
            return Value(static_cast<double>(x), D);
        else if constexpr (is_unsigned(D))
            return Value(static_cast<std::uint64_t>(x), D);
        else
            return Value(static_cast<std::int64_t>(x), D);
    });
}

// Complex elements give their magnitude (3+4i gives 5) and missing times give NaN. Generic arrays
// give NaN throughout, even where an element holds a number. Integers beyond 2^53 may be rounded.
double Array::real_at(std::size_t i) const {
    if (generic()) return NAN;
    return visit_fixed_dtype(dtype_, [&](auto tag) -> double {
        constexpr DType D = decltype(tag)::value;
        const auto x = values_of<D>()[i];
        if constexpr (D == DType::DateTime || D == DType::TimeDelta)
            return x == NOT_A_TIME ? NAN : static_cast<double>(x);
        else if constexpr (D == DType::Float16)
            return float16_to_double(x);
        else if constexpr (D == DType::Complex64 || D == DType::Complex128)
            return static_cast<double>(std::abs(x));
        else
            return static_cast<double>(x);
    });
}

bool Array::text_at(std::size_t i, std::string_view& out) const {
    const GenericStore* g = generic();
    return g != nullptr && g->text_at(offset_ + i, out);
}

std::vector<double> Array::to_float64() const {
    std::vector<double> out(size_);
    if (dtype_ == DType::Float64) {
        const auto v = values<double>();
        std::copy(v.begin(), v.end(), out.begin());
        return out;
    }
    for (std::size_t i = 0; i < size_; ++i) out[i] = real_at(i);
    return out;
}

Array Array::flat_slice(std::size_t start, std::size_t count) const {
    // Compares with the remaining length because start + count could wrap around. With size 10,
    // start 8 and count 3 fail (3 > 2), while start 10 and count 0 give an empty view.
    if (start > size_ || count > size_ - start) throw std::out_of_range("Array::flat_slice");
    Array view = *this;
    view.shape_ = Shape{count};
    // Offsets add up, so a slice at 4 of a view that begins at 10 starts at store element 14.
    view.offset_ = offset_ + start;
    view.size_ = count;
    return view;
}

Array Array::reshape(Shape shape) const {
    if (element_count(shape) != size_) throw std::invalid_argument("Array::reshape: element count differs");
    Array view = *this;
    view.shape_ = std::move(shape);
    return view;
}

Array Array::row(std::size_t i) const {
    if (ndim() != 2 || i >= shape_[0]) throw std::out_of_range("Array::row");
    return flat_slice(i * shape_[1], shape_[1]);
}

// A column's elements lie cols apart, so unlike row() this copies them: column 2 of a 3 by 4 array
// takes elements 2, 6 and 10.
Array Array::column(std::size_t j) const {
    if (ndim() != 2 || j >= shape_[1]) throw std::out_of_range("Array::column");
    const std::size_t rows = shape_[0], cols = shape_[1];
    if (const GenericStore* g = generic()) {
        std::vector<Value> out;
        out.reserve(rows);
        for (std::size_t r = 0; r < rows; ++r) out.push_back(g->get(offset_ + r * cols + j));
        return from_values(std::move(out), std::nullopt, dtype_);
    }
    return visit_fixed_dtype(dtype_, [&](auto tag) -> Array {
        constexpr DType D = decltype(tag)::value;
        const auto v = values_of<D>();
        std::vector<storage_t<D>> out(rows);
        for (std::size_t r = 0; r < rows; ++r) out[r] = v[r * cols + j];
        return from_vector(D, std::move(out), std::nullopt, unit_);
    });
}

bool operator==(const Array& a, const Array& b) {
    // The unit has to be compared here because at() drops it from time differences. Offsets are
    // left out, so a view can equal a separately built array.
    if (a.dtype_ != b.dtype_ || a.shape_ != b.shape_ || a.unit_ != b.unit_) return false;
    for (std::size_t i = 0; i < a.size_; ++i) {
        if (!(a.at(i) == b.at(i))) return false;
    }
    return true;
}

}  // namespace kaldex
