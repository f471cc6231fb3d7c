// Numeric, logical and sparse matio variables.
#include <complex>
#include <cstring>
#include <optional>
#include <vector>

#include "kaldex/errors.h"
#include "mat/classic_values.h"
#include "mat/column_major.h"

namespace kaldex::mat {

namespace {

/// Samples that stay in the buffer they were read into (matio's or ours): a vector read from the
/// file is handed on without a copy, and its owner lives as long as any array uses it.
class SharedSamples final : public ElementStore {
  public:
    // `data` may be any address inside what `owner` keeps alive, and `count` is in elements, not
    // bytes. For a matio variable the owner is the top-level one, so a vector nested in a struct
    // or cell keeps the whole tree in memory.
    SharedSamples(std::shared_ptr<const void> owner, const void* data, std::size_t count)
        : owner_(std::move(owner)), data_(data), count_(count) {}
    std::size_t size() const noexcept override { return count_; }
    const void* data() const noexcept override { return data_; }

  private:
    // Held only for its lifetime and never read through; the type is erased so that one class
    // serves both matio variables and our own buffers.
    std::shared_ptr<const void> owner_;
    const void* data_;
    std::size_t count_;
};

// The array type a MATLAB class becomes, with the matio storage type its samples must be in for
// the casts further down to be right.
struct ClassType {
    DType dtype;
    matio_types data_type;
};

// Gives nothing for a class that is not a plain number, which `numeric_value` turns into an error.
std::optional<ClassType> numeric_class(matio_classes c) {
    switch (c) {
        case MAT_C_DOUBLE:
            return ClassType{DType::Float64, MAT_T_DOUBLE};
        case MAT_C_SINGLE:
            return ClassType{DType::Float32, MAT_T_SINGLE};
        case MAT_C_INT8:
            return ClassType{DType::Int8, MAT_T_INT8};
        case MAT_C_UINT8:
            return ClassType{DType::UInt8, MAT_T_UINT8};
        case MAT_C_INT16:
            return ClassType{DType::Int16, MAT_T_INT16};
        case MAT_C_UINT16:
            return ClassType{DType::UInt16, MAT_T_UINT16};
        case MAT_C_INT32:
            return ClassType{DType::Int32, MAT_T_INT32};
        case MAT_C_UINT32:
            return ClassType{DType::UInt32, MAT_T_UINT32};
        case MAT_C_INT64:
            return ClassType{DType::Int64, MAT_T_INT64};
        case MAT_C_UINT64:
            return ClassType{DType::UInt64, MAT_T_UINT64};
        default:
            return std::nullopt;
    }
}

/// A one-element array as the value a 1×1 MATLAB array becomes: a plain number, except single
/// precision, which stays a zero-dimensional array so that it prints at its own precision.
Value single_element(const Array& array) {
    // Needs exactly one element, which callers check by count first. `at(0)` would lose the
    // single-precision type, so those two types keep their array form.
    if (array.dtype() == DType::Float32 || array.dtype() == DType::Complex64) return Value(array.reshape({}));
    return array.at(0);
}

/// Real samples of class T in row-major order, shared with their owner where no reordering is needed.
template <class T>
Array real_array(DType dtype, const T* data, const Shape& dims, const std::shared_ptr<const void>& owner) {
    // With at most one dimension left, column-major and row-major order are the same, so the
    // buffer can be used as it lies. A matrix, or data without an owner, goes through the copy
    // below.
    const Shape shape = squeezed(dims);
    if (shape.size() <= 1 && owner)
        return Array::from_store(dtype, shape, std::make_shared<SharedSamples>(owner, data, element_count(shape)));
    // Reordering uses the full `dims`, and the squeezed shape is only attached afterwards. A 2×3
    // matrix stored as a b c d e f comes out as a c e b d f.
    return Array::from_vector(dtype, to_row_major(data, dims), shape);
}

// Stored values are reduced to exactly 0 or 1, so 1, 0, 2 becomes 1, 0, 1. The result is a fresh
// buffer even for a vector, hence no owner is taken.
template <class T>
Array logical_array(const T* data, const Shape& dims) {
    std::vector<T> ordered = to_row_major(data, dims);
    std::vector<std::uint8_t> flags(ordered.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) flags[i] = ordered[i] != T{} ? 1 : 0;
    return Array::from_vector(DType::Bool, std::move(flags), squeezed(dims));
}

// Joins MATLAB's separate real and imaginary buffers into interleaved pairs. Both must hold a
// value for each element of `dims`; the two are reordered alike, so index i means the same element
// in each.
template <class T>
Array complex_array(const T* re, const T* im, const Shape& dims) {
    const std::vector<T> real = to_row_major(re, dims), imag = to_row_major(im, dims);
    // Single precision keeps its width; every other class widens to complex128 (no complex integers).
    using C = std::conditional_t<std::is_same_v<T, float>, std::complex<float>, std::complex<double>>;
    // Widening to double is exact for integers up to 32 bits; 64-bit integers beyond 2^53 are
    // rounded.
    std::vector<C> out(real.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = C(static_cast<typename C::value_type>(real[i]), static_cast<typename C::value_type>(imag[i]));
    return Array::from_vector(std::is_same_v<T, float> ? DType::Complex64 : DType::Complex128, std::move(out),
                              squeezed(dims));
}

// D must match the storage type of the samples, since the casts here are unchecked;
// `numeric_value` compares the two before calling.
template <DType D>
Array typed_array(const matvar_t& var, const Shape& dims, const MatvarOwner& owner) {
    using T = storage_t<D>;
    // This test has to come first: for complex data `var.data` points to a pair of pointers, not
    // to samples, so reading it as T would be wrong. Complex therefore also wins over the logical
    // flag.
    if (var.isComplex) {
        const auto* split = static_cast<const mat_complex_split_t*>(var.data);
        if (!split->Re || !split->Im) fail_variable(var, "complex data without both parts");
        return complex_array(static_cast<const T*>(split->Re), static_cast<const T*>(split->Im), dims);
    }
    const T* data = static_cast<const T*>(var.data);
    if (var.isLogical) return logical_array(data, dims);
    return real_array(D, data, dims, owner);
}

// The counterpart of `typed_array` for buffers we decoded ourselves, with the same precedence:
// complex, then logical, then real. The real buffer is its own owner, so a vector shares it
// without a copy.
template <DType D>
Array typed_parts_array(const NumericParts& parts) {
    using T = storage_t<D>;
    const T* re = static_cast<const T*>(parts.real.get());
    if (parts.imag) return complex_array(re, static_cast<const T*>(parts.imag.get()), parts.dims);
    if (parts.logical) return logical_array(re, parts.dims);
    return real_array(D, re, parts.dims, parts.real);
}

// Turns the run-time element type into a template argument. The ten cases are the ones
// `numeric_class` can return, so a type added there needs a case here too.
Array typed_array_of_class(DType dtype, const matvar_t& var, const Shape& dims, const MatvarOwner& owner) {
    switch (dtype) {
        case DType::Float64:
            return typed_array<DType::Float64>(var, dims, owner);
        case DType::Float32:
            return typed_array<DType::Float32>(var, dims, owner);
        case DType::Int8:
            return typed_array<DType::Int8>(var, dims, owner);
        case DType::UInt8:
            return typed_array<DType::UInt8>(var, dims, owner);
        case DType::Int16:
            return typed_array<DType::Int16>(var, dims, owner);
        case DType::UInt16:
            return typed_array<DType::UInt16>(var, dims, owner);
        case DType::Int32:
            return typed_array<DType::Int32>(var, dims, owner);
        case DType::UInt32:
            return typed_array<DType::UInt32>(var, dims, owner);
        case DType::Int64:
            return typed_array<DType::Int64>(var, dims, owner);
        case DType::UInt64:
            return typed_array<DType::UInt64>(var, dims, owner);
        default:
            fail_variable(var, "unsupported class");
    }
}

// The same dispatch for our own buffers; the parts are not a matio variable, so the error cannot
// name one.
Array parts_array(const NumericParts& parts) {
    switch (parts.dtype) {
        case DType::Float64:
            return typed_parts_array<DType::Float64>(parts);
        case DType::Float32:
            return typed_parts_array<DType::Float32>(parts);
        case DType::Int8:
            return typed_parts_array<DType::Int8>(parts);
        case DType::UInt8:
            return typed_parts_array<DType::UInt8>(parts);
        case DType::Int16:
            return typed_parts_array<DType::Int16>(parts);
        case DType::UInt16:
            return typed_parts_array<DType::UInt16>(parts);
        case DType::Int32:
            return typed_parts_array<DType::Int32>(parts);
        case DType::UInt32:
            return typed_parts_array<DType::UInt32>(parts);
        case DType::Int64:
            return typed_parts_array<DType::Int64>(parts);
        case DType::UInt64:
            return typed_parts_array<DType::UInt64>(parts);
        default:
            fail(ErrorKind::Format, "Cannot read MAT variable: unsupported class");
    }
}

}  // namespace

// Empty dimensions return before the buffers are looked at, so these may be null then. Otherwise
// the caller must supply buffers as long as `dims` says, because their length is not compared
// here.
Value numeric_parts_value(const NumericParts& parts) {
    const std::size_t count = element_count(parts.dims);
    if (count == 0) return empty_value();
    const Array array = parts_array(parts);
    return count == 1 ? single_element(array) : Value(array);
}

// The checks run from class to dimensions to storage, and the samples are touched only once all
// have passed. A vector's result may point into matio's memory, which is why the owner is handed
// on.
Value numeric_value(const matvar_t& var, const MatvarOwner& owner) {
    const auto type = numeric_class(var.class_type);
    if (!type) fail_variable(var, "unsupported class " + std::to_string(var.class_type));
    const Shape dims = matvar_dims(var);
    const std::size_t count = element_count(dims);
    if (count == 0) return empty_value();
    // The samples are reinterpreted as the class's own type, so both the type tag and the item
    // size must agree; otherwise bytes would be read at the wrong width.
    if (var.data_type != type->data_type || var.data_size != static_cast<int>(item_size(type->dtype)))
        fail_variable(var, "element type does not match its class");
    // Dividing the bytes instead of multiplying the count avoids overflow. A 3×4 double matrix
    // needs 12 elements: 95 bytes give 95 / 8 = 11 and fail, 96 give 12 and pass.
    if (!var.data || var.nbytes / item_size(type->dtype) < count)
        fail_variable(var, "data shorter than its dimensions");
    const Array array = typed_array_of_class(type->dtype, var, dims, owner);
    return count == 1 ? single_element(array) : Value(array);
}

namespace {

/// Fails unless every column range and row index lies inside the matrix and its stored values.
void check_sparse_indices(const matvar_t& var, const mat_sparse_t& s, std::size_t rows, std::size_t cols) {
    // `jc` needs one entry more than there are columns, because column c spans `jc[c]` to `jc[c +
    // 1]`. `ir` may be null only when it is declared empty.
    if (s.njc < cols + 1 || !s.jc || (s.nir > 0 && !s.ir)) fail_variable(var, "sparse matrix with missing indices");
    for (std::size_t c = 0; c < cols; ++c) {
        const std::size_t begin = s.jc[c], end = s.jc[c + 1];
        // The end is held against both the row indices and the values, as the same k reads both
        // arrays. With `jc` = 0, 2, 3, column 0 owns entries 0 and 1 and column 1 owns entry 2.
        if (begin > end || end > s.nir || end > s.ndata) fail_variable(var, "sparse column indices out of range");
        // The row index later becomes a write position, so one past the last row would land
        // outside the dense buffer.
        for (std::size_t k = begin; k < end; ++k)
            if (s.ir[k] >= rows) fail_variable(var, "sparse row index out of range");
    }
}

/// Dense row-major samples of a sparse matrix whose indices have been checked.
template <class T>
std::vector<T> dense_from_sparse(const mat_sparse_t& s, const T* values, std::size_t rows, std::size_t cols) {
    // The product cannot overflow here, as `sparse_value` has already capped the element count.
    std::vector<T> dense(rows * cols, T{});
    // Writes straight to row-major places, so no reordering follows. For 3×2 with `jc` = 0, 1, 3,
    // `ir` = 1, 0, 2 and values 5, 6, 7, the places are 2, 1 and 5, giving 0 6 5 0 0 7. If a place
    // occurs twice, the later value stays.
    for (std::size_t c = 0; c < cols; ++c)
        for (std::size_t k = s.jc[c]; k < s.jc[c + 1]; ++k) dense[s.ir[k] * cols + c] = values[k];
    return dense;
}

// Call only after `check_sparse_indices`, since the indices are used as they are. The samples are
// spread into new memory, so nothing refers to matio's buffers afterwards.
template <DType D>
Array dense_array(const matvar_t& var, const mat_sparse_t& s, std::size_t rows, std::size_t cols) {
    using T = storage_t<D>;
    const Shape shape = squeezed({rows, cols});
    // As with full matrices, complex data is a pair of pointers and must be told apart before any
    // cast to T. Both parts share one set of indices, so they are spread separately and then
    // joined place by place.
    if (var.isComplex) {
        const auto* split = static_cast<const mat_complex_split_t*>(s.data);
        if (!split || !split->Re || !split->Im) fail_variable(var, "complex sparse data without both parts");
        std::vector<T> re = dense_from_sparse(s, static_cast<const T*>(split->Re), rows, cols);
        std::vector<T> im = dense_from_sparse(s, static_cast<const T*>(split->Im), rows, cols);
        std::vector<std::complex<double>> out(re.size());
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = {static_cast<double>(re[i]), static_cast<double>(im[i])};
        return Array::from_vector(DType::Complex128, std::move(out), shape);
    }
    // `s.data` may be null when there are no stored values: the index check then allows only empty
    // columns, and the result is all zeros.
    std::vector<T> dense = dense_from_sparse(s, static_cast<const T*>(s.data), rows, cols);
    if (var.isLogical) {
        std::vector<std::uint8_t> flags(dense.size());
        for (std::size_t i = 0; i < dense.size(); ++i) flags[i] = dense[i] != T{} ? 1 : 0;
        return Array::from_vector(DType::Bool, std::move(flags), shape);
    }
    return Array::from_vector(D, std::move(dense), shape);
}

// The limit itself is still accepted: 8192×8192 is exactly 2^26 elements and passes, 8192×8193
// does not.
constexpr std::size_t MAX_DENSE_ELEMENTS = std::size_t{1} << 26;  // 512 MiB of float64

// The class of a sparse variable says only that it is sparse, so the element type is taken from
// the storage type.
std::optional<DType> sparse_element_type(matio_types t) {
    switch (t) {
        case MAT_T_DOUBLE:
            return DType::Float64;
        case MAT_T_UINT8:
            return DType::UInt8;  // logical sparse matrices
        default:
            return std::nullopt;
    }
}

}  // namespace

// The order matters: two dimensions are confirmed before `dims[0]` and `dims[1]` are used, the
// size is capped before memory is allocated, and the indices are checked before anything is
// spread.
Value sparse_value(const matvar_t& var) {
    const Shape dims = matvar_dims(var);
    if (dims.size() != 2) fail_variable(var, "sparse matrix that is not two-dimensional");
    if (element_count(dims) == 0) return empty_value();
    // The dense form is not bounded by the file's size: refuse what no memory could hold.
    if (element_count(dims) > MAX_DENSE_ELEMENTS) fail_variable(var, "sparse matrix too large to make dense");
    const auto* s = static_cast<const mat_sparse_t*>(var.data);
    if (!s) fail_variable(var, "sparse matrix without data");
    const auto dtype = sparse_element_type(var.data_type);
    if (!dtype) fail_variable(var, "unsupported sparse element type " + std::to_string(var.data_type));
    // Lets a matrix with no stored values through, which is a valid all-zero matrix.
    if (s->ndata > 0 && !s->data) fail_variable(var, "sparse matrix without values");
    check_sparse_indices(var, *s, dims[0], dims[1]);
    const Array array = *dtype == DType::Float64 ? dense_array<DType::Float64>(var, *s, dims[0], dims[1])
                                                 : dense_array<DType::UInt8>(var, *s, dims[0], dims[1]);
    return array.size() == 1 ? single_element(array) : Value(array);
}

}  // namespace kaldex::mat
