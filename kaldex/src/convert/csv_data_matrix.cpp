/*
 * Lays the columns of a CSV table end to end in one column-major buffer. take_data_matrix first
 * makes sure that there are columns of equal length, then folds their element types into one by
 * promotion. A generic result is built value by value; a fixed one goes to a typed buffer that
 * parallel workers fill, one column each. On the typed path the record changes too: its columns of
 * the common type become slices of the new buffer.
 */
#include "convert/csv_data_matrix.h"

#include <algorithm>
#include <complex>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/parallel_for.h"

namespace kaldex::convert {

namespace {

/// Samples left uninitialised until written, so memory is taken column by column.
template <class T>
class FreshStore final : public ElementStore {
  public:
    // Plain numbers stay indeterminate after this, so all n elements have to be written before
    // data() is read. std::make_unique would zero the whole block first and so touch all its
    // memory up front.
    explicit FreshStore(std::size_t n) : data_(std::make_unique_for_overwrite<T[]>(n)), size_(n) {}
    std::size_t size() const noexcept override { return size_; }
    const void* data() const noexcept override { return data_.get(); }
    T* begin() noexcept { return data_.get(); }

  private:
    std::unique_ptr<T[]> data_;
    std::size_t size_;
};

// numpy's promotion among booleans, integers, reals and complex numbers, by kind and width.
enum class Kind { Bool, UInt, Int, Float, Complex, Other };
struct Width {
    Kind kind;
    int bits;  // of one part for complex numbers
};

Width width_of(DType d) {
    switch (d) {
        case DType::Bool:
            return {Kind::Bool, 8};
        case DType::UInt8:
            return {Kind::UInt, 8};
        case DType::UInt16:
            return {Kind::UInt, 16};
        case DType::UInt32:
            return {Kind::UInt, 32};
        case DType::UInt64:
            return {Kind::UInt, 64};
        case DType::Int8:
            return {Kind::Int, 8};
        case DType::Int16:
            return {Kind::Int, 16};
        case DType::Int32:
            return {Kind::Int, 32};
        case DType::Int64:
            return {Kind::Int, 64};
        case DType::Float16:
            return {Kind::Float, 16};
        case DType::Float32:
            return {Kind::Float, 32};
        case DType::Float64:
            return {Kind::Float, 64};
        case DType::Complex64:
            return {Kind::Complex, 32};
        case DType::Complex128:
            return {Kind::Complex, 64};
        default:
            return {Kind::Other, 0};
    }
}

DType dtype_of(Width w) {
    static constexpr DType UINTS[] = {DType::UInt8, DType::UInt16, DType::UInt32, DType::UInt64};
    static constexpr DType INTS[] = {DType::Int8, DType::Int16, DType::Int32, DType::Int64};
    // Rounds the width up to a table index: 8 bits give 0, 16 give 1, 32 give 2 and anything wider
    // gives 3.
    const int step = w.bits <= 8 ? 0 : w.bits <= 16 ? 1 : w.bits <= 32 ? 2 : 3;
    switch (w.kind) {
        case Kind::Bool:
            return DType::Bool;
        case Kind::UInt:
            return UINTS[step];
        case Kind::Int:
            return INTS[step];
        case Kind::Float:
            return step <= 1 ? DType::Float16 : step == 2 ? DType::Float32 : DType::Float64;
        case Kind::Complex:
            return step <= 2 ? DType::Complex64 : DType::Complex128;
        case Kind::Other:
            break;
    }
    return DType::Object;
}

/// The bits of a real that holds every value of an integer of the given bits.
int real_bits_for(int integer_bits) {
    // Half precision has 11 significant bits, single 24 and double 53, so integers of 8, 16 and 32
    // bits fit exactly. 64-bit integers also go to double, as in numpy, where magnitudes above
    // 2^53 can round.
    return integer_bits <= 8 ? 16 : integer_bits <= 16 ? 32 : 64;
}

Width promote(Width a, Width b) {
    if (a.kind == Kind::Other || b.kind == Kind::Other) return {Kind::Other, 0};
    // After the swap a has the lower kind, so each mixed pair is handled once. This and the
    // comparisons below rely on the order of the enumerators in Kind.
    if (a.kind > b.kind) std::swap(a, b);
    if (a.kind == b.kind) return {a.kind, std::max(a.bits, b.bits)};
    if (a.kind == Kind::Bool) return b;
    // UInt8 with Int32 stays Int32, because the signed type is wider. UInt32 with Int16 needs 2 *
    // 32 bits and gives Int64. UInt64 has no wider signed type, so it gives Float64 with any
    // signed integer.
    if (a.kind == Kind::UInt && b.kind == Kind::Int)
        return a.bits < b.bits ? b : a.bits == 64 ? Width{Kind::Float, 64} : Width{Kind::Int, 2 * a.bits};
    // Int32 with Float32 gives max(32, 64), so Float64; Int16 with Complex64 gives max(32, 32) and
    // stays Complex64.
    if (a.kind <= Kind::Int) return {b.kind, std::max(b.bits, real_bits_for(a.bits))};
    return {Kind::Complex, std::max(a.bits, b.bits)};  // a real and a complex number
}

DType common_dtype(const CsvDataFile& item) {
    const DType d = promoted_dtype(item);
    return d == DType::Float16 ? DType::Float32 : d;  // MATLAB has no half precision
}

// Each column must hold exactly rows elements, which take_data_matrix has checked; a longer one
// would write into its neighbour's range, and a shorter one would leave elements unset.
template <DType D>
ColumnMajorMatrix fixed_matrix(CsvDataFile& item, std::size_t rows) {
    using T = storage_t<D>;
    const std::size_t cols = item.variable_names.size();
    auto store = std::make_shared<FreshStore<T>>(rows * cols);
    // Wrapped before it is filled, because the workers cut their slices from samples.
    const Array samples = Array::from_store(D, Shape{rows * cols}, store);
    std::vector<Array*> columns;
    for (const auto& name : item.variable_names) columns.push_back(&item.variables.at(name));
    detail::parallel_for(cols, [&](std::size_t j) {
        Array& column = *columns[j];
        // Column j owns the elements from j * rows up to (j + 1) * rows - 1, so workers write
        // disjoint ranges and need no lock. With 100 rows, column 2 fills 200 to 299.
        T* out = store->begin() + j * rows;
        visit_fixed_dtype(column.dtype(), [&](auto tag) {
            using From = storage_t<decltype(tag)::value>;
            const std::span<const From> in = column.values<From>();
            std::transform(in.begin(), in.end(), out, [](From v) { return cast_sample<T>(v); });
        });
        // Has to follow the copy, since the assignment gives up the samples that were just read.
        // Columns of another type keep their own storage and type.
        if (column.dtype() == D) column = samples.flat_slice(j * rows, rows);
    });
    return {samples, rows, cols};
}

// Copies element by element, one column after the other, and leaves the columns of item as they
// were.
ColumnMajorMatrix generic_matrix(const CsvDataFile& item, std::size_t rows) {
    std::vector<Value> values;
    values.reserve(rows * item.variable_names.size());
    for (const auto& name : item.variable_names) {
        const Array& column = item.variables.at(name);
        for (std::size_t k = 0; k < rows; ++k) values.push_back(column.at(k));
    }
    return {Array::from_values(std::move(values)), rows, item.variable_names.size()};
}

}  // namespace

DType promoted_dtype(const CsvDataFile& item) {
    // Bool is the neutral start, as promoting it with another type returns that type. A table
    // without columns therefore gives Bool, and one column of kind Other makes the whole result
    // Object.
    Width common{Kind::Bool, 8};
    for (const auto& name : item.variable_names) common = promote(common, width_of(item.variables.at(name).dtype()));
    return dtype_of(common);
}

std::optional<ColumnMajorMatrix> take_data_matrix(CsvDataFile& item) {
    if (item.variable_names.empty()) return std::nullopt;
    const std::size_t rows = item.variables.at(item.variable_names.front()).size();
    for (const auto& name : item.variable_names)
        if (item.variables.at(name).size() != rows) return std::nullopt;
    const DType common = common_dtype(item);
    if (is_generic(common)) return generic_matrix(item, rows);
    return visit_fixed_dtype(common, [&](auto tag) {
        constexpr DType D = decltype(tag)::value;
        // The discarded branch keeps fixed_matrix from being instantiated for half precision.
        if constexpr (D == DType::Float16)
            return generic_matrix(item, rows);  // never: half widens to single
        else
            return fixed_matrix<D>(item, rows);
    });
}

}  // namespace kaldex::convert
