#include "convert/mat_writer.h"

#include <fcntl.h>
#include <matio.h>
#include <unistd.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "mat/column_major.h"
#include "mat/matio_handles.h"

namespace kaldex::convert {

namespace {

using mat::MatVarHandle;

/// Sample buffers that variables point at without owning them; they live until the variable
/// that uses them has been written.
using Keep = std::vector<std::shared_ptr<const void>>;

struct MatClass {
    matio_classes class_type;
    matio_types data_type;
};

/// MATLAB's dimensions of a row-major shape: scalars 1 × 1, vectors N × 1.
std::vector<std::size_t> mat_dims(const Shape& shape) {
    if (shape.empty()) return {1, 1};
    if (shape.size() == 1) return {shape[0], 1};
    return shape;
}

MatVarHandle checked(matvar_t* var) {
    if (!var) fail(ErrorKind::IO, "matio could not create a variable");
    return MatVarHandle(var);
}

MatVarHandle make_var(const Value& value, Keep& keep);

MatVarHandle char_var(std::string_view text) {
    // matio counts the characters of UTF-8 data itself; it must be well formed for that.
    std::string utf8 = detail::is_valid_utf8(text) ? std::string(text) : detail::repair_utf8(text);
    std::size_t chars = 0;
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    std::size_t dims[2] = {chars == 0 ? 0u : 1u, chars};
    return checked(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UTF8, 2, dims, chars ? utf8.data() : nullptr, 0));
}

/// A cell array of the given dimensions whose column-major element k is element(k).
template <class Element>
MatVarHandle cell_of(std::vector<std::size_t> dims, std::size_t count, Element element) {
    MatVarHandle cell = checked(Mat_VarCreate(nullptr, MAT_C_CELL, MAT_T_CELL, static_cast<int>(dims.size()),
                                              dims.data(), nullptr, 0));
    for (std::size_t k = 0; k < count; ++k) Mat_VarSetCell(cell.get(), static_cast<int>(k), element(k).release());
    return cell;
}

MatVarHandle struct_var(const Struct& fields, Keep& keep) {
    std::vector<const char*> names;
    for (const auto& [name, _] : fields) names.push_back(name.c_str());
    names.push_back(nullptr);
    const std::size_t dims[2] = {1, 1};
    MatVarHandle var = checked(Mat_VarCreateStruct2(nullptr, 2, dims, names.data()));
    std::size_t index = 0;
    for (const auto& [_, value] : fields) Mat_VarSetStructFieldByIndex(var.get(), index++, 0, make_var(value, keep).release());
    return var;
}

MatClass mat_class(DType dtype) {
    switch (dtype) {
        case DType::Bool: return {MAT_C_UINT8, MAT_T_UINT8};
        case DType::Int8: return {MAT_C_INT8, MAT_T_INT8};
        case DType::Int16: return {MAT_C_INT16, MAT_T_INT16};
        case DType::Int32: return {MAT_C_INT32, MAT_T_INT32};
        case DType::Int64: case DType::TimeDelta: return {MAT_C_INT64, MAT_T_INT64};
        case DType::UInt8: return {MAT_C_UINT8, MAT_T_UINT8};
        case DType::UInt16: return {MAT_C_UINT16, MAT_T_UINT16};
        case DType::UInt32: return {MAT_C_UINT32, MAT_T_UINT32};
        case DType::UInt64: return {MAT_C_UINT64, MAT_T_UINT64};
        case DType::Float16: case DType::Float32: case DType::Complex64: return {MAT_C_SINGLE, MAT_T_SINGLE};
        default: return {MAT_C_DOUBLE, MAT_T_DOUBLE};
    }
}

/// Row-major samples in MATLAB's column-major order (vectors and scalars are the same either way).
template <class T>
std::shared_ptr<const std::vector<T>> column_major(std::span<const T> row_major, const Shape& shape) {
    auto out = std::make_shared<std::vector<T>>(row_major.size());
    const std::vector<std::size_t> order = mat::column_major_order(shape);
    for (std::size_t i = 0; i < row_major.size(); ++i) (*out)[order[i]] = row_major[i];
    return out;
}

bool needs_reorder(const Shape& shape) {
    std::size_t long_dims = 0;
    for (std::size_t d : shape) long_dims += d > 1;
    return long_dims > 1;
}

/// The samples of a fixed-width array as one column-major buffer of T, copied only when needed.
template <class T>
const void* samples_of(const Array& array, std::span<const T> values, Keep& keep) {
    if (!needs_reorder(array.shape())) {
        keep.push_back(array.store());
        return values.data();
    }
    auto reordered = column_major(values, array.shape());
    keep.push_back(reordered);
    return reordered->data();
}

/// A numeric or logical array under MATLAB's dimensions dims: those of its shape, or of a
/// one-dimensional array whose samples are already in MATLAB's order.
MatVarHandle numeric_var(const Array& array, Keep& keep, std::vector<std::size_t> dims) {
    const int rank = static_cast<int>(dims.size());
    const MatClass cls = mat_class(array.dtype());
    return visit_fixed_dtype(array.dtype(), [&](auto tag) -> MatVarHandle {
        constexpr DType D = decltype(tag)::value;
        using T = storage_t<D>;
        const std::span<const T> values = array.values<T>();
        if constexpr (D == DType::Float16) {
            // MATLAB has no half precision: single holds every half value exactly.
            std::vector<float> singles;
            singles.reserve(values.size());
            for (Float16Bits h : values) singles.push_back(static_cast<float>(float16_to_double(h)));
            return numeric_var(Array::from_vector(DType::Float32, std::move(singles), array.shape()), keep, dims);
        } else if constexpr (is_complex(D)) {
            using Part = typename T::value_type;
            auto parts = std::make_shared<std::vector<Part>>(2 * values.size());
            const std::vector<std::size_t> order = mat::column_major_order(array.shape());
            for (std::size_t i = 0; i < values.size(); ++i) {
                (*parts)[order[i]] = values[i].real();
                (*parts)[values.size() + order[i]] = values[i].imag();
            }
            auto split = std::make_shared<mat_complex_split_t>();
            split->Re = parts->data();
            split->Im = parts->data() + values.size();
            keep.push_back(parts);
            keep.push_back(split);
            return checked(Mat_VarCreate(nullptr, cls.class_type, cls.data_type, rank, dims.data(), split.get(),
                                         MAT_F_COMPLEX | MAT_F_DONT_COPY_DATA));
        } else {
            const void* data = samples_of<T>(array, values, keep);
            const int flags = MAT_F_DONT_COPY_DATA | (D == DType::Bool ? MAT_F_LOGICAL : 0);
            MatVarHandle var = checked(Mat_VarCreate(nullptr, cls.class_type, cls.data_type, rank, dims.data(),
                                                     const_cast<void*>(data), flags));
            var->isLogical = D == DType::Bool;
            return var;
        }
    });
}

MatVarHandle array_var(const Array& array, Keep& keep, std::optional<std::vector<std::size_t>> dims = {}) {
    if (!is_generic(array.dtype()) && array.dtype() != DType::DateTime)
        return numeric_var(array, keep, dims ? *dims : mat_dims(array.shape()));
    std::vector<std::size_t> row_of(array.size());
    if (dims || !needs_reorder(array.shape())) {
        for (std::size_t i = 0; i < row_of.size(); ++i) row_of[i] = i;
    } else {
        const std::vector<std::size_t> order = mat::column_major_order(array.shape());
        for (std::size_t i = 0; i < order.size(); ++i) row_of[order[i]] = i;
    }
    return cell_of(dims ? *dims : mat_dims(array.shape()), array.size(),
                   [&](std::size_t k) { return make_var(array.at(row_of[k]), keep); });
}

template <DType D, class T>
MatVarHandle scalar_var(T value, Keep& keep) {
    return numeric_var(Array::scalar(D, static_cast<storage_t<D>>(value)), keep, {1, 1});
}

MatVarHandle make_var(const Value& value, Keep& keep) {
    switch (value.kind()) {
        case ValueKind::Absent: return char_var("");
        case ValueKind::Bool: return scalar_var<DType::Bool>(value.as_bool() ? 1 : 0, keep);
        case ValueKind::Int: return scalar_var<DType::Int64>(value.as_int(), keep);
        case ValueKind::UInt: return scalar_var<DType::UInt64>(value.as_uint(), keep);
        case ValueKind::Real: return scalar_var<DType::Float64>(value.as_real(), keep);
        case ValueKind::Complex: return scalar_var<DType::Complex128>(value.as_complex(), keep);
        case ValueKind::Text: return char_var(value.as_text());
        case ValueKind::Bytes: return char_var(value.as_bytes().data);
        case ValueKind::DateTime: return char_var(iso_datetime(value.as_datetime().ns));
        case ValueKind::Array: return array_var(value.as_array(), keep);
        case ValueKind::Struct: return struct_var(value.as_struct(), keep);
        case ValueKind::List: {
            const List& items = value.as_list();
            return cell_of({items.size(), 1}, items.size(), [&](std::size_t k) { return make_var(items[k], keep); });
        }
    }
    return char_var("");
}

[[noreturn]] void fail_matio(const OutputFile& out, const mat::MatioMessages& messages, const char* fallback) {
    fail(ErrorKind::IO, "Cannot write " + path_text(out.target()) + ": " +
                            (messages.text().empty() ? std::string(fallback) : messages.text()));
}

/// matio does not report failed writes (a full disk, a file size limit): the file it leaves is
/// then cut short. A complete file is the 128-byte header and exactly the elements written, each
/// as long as its tag says; anything else fails instead of replacing the target.
/// Starts writing the file's finished pages to disk while later variables are still being
/// written, so the flush before the rename has only the tail left to wait for.
class EarlyWriteback {
public:
    explicit EarlyWriteback(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}
    ~EarlyWriteback() {
        if (fd_ >= 0) ::close(fd_);
    }
    EarlyWriteback(const EarlyWriteback&) = delete;
    EarlyWriteback& operator=(const EarlyWriteback&) = delete;
    void start() const noexcept {
        if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: errors show in the flush
    }

private:
    int fd_;
};

void check_complete(const OutputFile& out, std::size_t elements) {
    std::ifstream file(out.temporary_path(), std::ios::binary);
    file.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(0, file.tellg()));
    constexpr std::uint32_t MI_MATRIX = 14;  // uncompressed elements are padded to 8 bytes
    std::uint64_t position = 128;
    std::size_t found = 0;
    while (file && position + 8 <= size && found < elements) {
        std::uint32_t tag[2] = {0, 0};
        file.seekg(static_cast<std::streamoff>(position));
        file.read(reinterpret_cast<char*>(tag), sizeof tag);
        const std::uint64_t length = tag[0] == MI_MATRIX ? (std::uint64_t{tag[1]} + 7) / 8 * 8 : tag[1];
        position += 8 + length;
        ++found;
    }
    if (!file || found != elements || position != size)
        fail(ErrorKind::IO, "Cannot write " + path_text(out.target()) + ": the file was cut short (" +
                                std::to_string(size) + " bytes written; is the disk full?)");
}

MatVarHandle entry_var(const MatEntry& entry, Keep& keep) {
    if (const auto* matrix = std::get_if<ColumnMajorMatrix>(&entry))
        return array_var(matrix->samples, keep, std::vector<std::size_t>{matrix->rows, matrix->cols});
    return make_var(std::get<Value>(entry), keep);
}

}  // namespace

Array text_cell(const std::vector<std::string>& texts) {
    return Array::from_values(std::vector<Value>(texts.begin(), texts.end()), std::nullopt, DType::Text);
}

void write_mat_variables(OutputFile& out, const MatVariables& variables, bool do_compression) {
    mat::MatioMessages messages(false);
    const matio_compression compression = do_compression ? MAT_COMPRESSION_ZLIB : MAT_COMPRESSION_NONE;
    mat::MatFileHandle file(Mat_CreateVer(out.temporary_path().c_str(), nullptr, MAT_FT_MAT5));
    if (!file) fail_matio(out, messages, "matio could not create the file");
    const EarlyWriteback writeback(out.temporary_path());
    for (const auto& [name, value] : variables) {
        Keep keep;
        MatVarHandle var = entry_var(value, keep);
        var->name = strdup(name.c_str());
        if (Mat_VarWrite(file.get(), var.get(), compression) != 0)
            fail_matio(out, messages, ("matio could not write variable '" + name + "'").c_str());
        writeback.start();
    }
    // Closing flushes matio's buffered output; a full disk shows up here.
    if (Mat_Close(file.release()) != 0) fail_matio(out, messages, "matio could not close the file");
    check_complete(out, variables.size());
    out.commit();
}

}  // namespace kaldex::convert
