/*
 * Writes variables as a level-5 MAT file: one header, then one element for each variable. Real
 * numeric and boolean arrays are laid out here and their samples go straight to the output. The
 * remaining values become matio variables, which matio writes to a file in memory, and the bytes
 * behind that file's header are appended to the output. Both paths borrow sample memory, so a Keep
 * must outlive the element or variable built with it. The output is committed once all variables
 * are in.
 */
#include "convert/mat_writer.h"

#include <matio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/utf8.h"
#include "convert/zlib_stream.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "mat/column_major.h"
#include "mat/element_check.h"
#include "mat/matio_handles.h"

namespace kaldex::convert {

namespace {

using mat::MatVarHandle;

/// Sample buffers that variables point at without owning them; they live until the variable
/// that uses them has been written.
using Keep = std::vector<std::shared_ptr<const void>>;

// The class MATLAB shows for the array and the type of its stored samples. Samples are passed on
// as raw bytes, so data_type must match their width in memory.
struct MatClass {
    matio_classes class_type;
    matio_types data_type;
};

/// MATLAB's dimensions of a row-major shape: scalars 1 × 1, vectors N × 1.
std::vector<std::size_t> mat_dims(const Shape& shape) {
    // The format needs at least two dimensions, so shorter shapes are filled up with ones; longer
    // ones pass unchanged.
    if (shape.empty()) return {1, 1};
    if (shape.size() == 1) return {shape[0], 1};
    return shape;
}

// Takes ownership of var. Null ends in a failure here, so callers can use the result without a
// test.
MatVarHandle checked(matvar_t* var) {
    if (!var) fail(ErrorKind::IO, "matio could not create a variable");
    return MatVarHandle(var);
}

// Declared ahead because struct fields and cell elements are built by the function that itself
// calls struct_var, array_var and cell_of.
MatVarHandle make_var(const Value& value, Keep& keep);

MatVarHandle char_var(std::string_view text) {
    // matio counts the characters of UTF-8 data itself; it must be well formed for that.
    std::string utf8 = detail::is_valid_utf8(text) ? std::string(text) : detail::repair_utf8(text);
    // Dimensions count characters, not bytes, so UTF-8 continuation bytes (10xxxxxx) are passed
    // over: "né" has three bytes but gives 1 × 2. Empty text becomes 0 × 0 without data.
    std::size_t chars = 0;
    for (unsigned char c : utf8) chars += (c & 0xC0) != 0x80;
    std::size_t dims[2] = {chars == 0 ? 0u : 1u, chars};
    // Without MAT_F_DONT_COPY_DATA matio copies the text, which it must, as utf8 ends with this
    // function.
    return checked(Mat_VarCreate(nullptr, MAT_C_CHAR, MAT_T_UTF8, 2, dims, chars ? utf8.data() : nullptr, 0));
}

/// A cell array of the given dimensions whose column-major element k is element(k).
template <class Element>
MatVarHandle cell_of(std::vector<std::size_t> dims, std::size_t count, Element element) {
    MatVarHandle cell =
        checked(Mat_VarCreate(nullptr, MAT_C_CELL, MAT_T_CELL, static_cast<int>(dims.size()), dims.data(), nullptr, 0));
    // release() hands each element to the cell, which frees it along with itself. count has to
    // equal the product of dims, or cells stay unset or fall outside.
    for (std::size_t k = 0; k < count; ++k) Mat_VarSetCell(cell.get(), static_cast<int>(k), element(k).release());
    return cell;
}

// Builds a 1 × 1 struct and fills it by position: both loops walk fields in the same order, so
// index always meets the name collected for that value. Values may be structs or lists themselves,
// which makes this recursive.
MatVarHandle struct_var(const Struct& fields, Keep& keep) {
    std::vector<const char*> names;
    for (const auto& [name, _] : fields) names.push_back(name.c_str());
    // No count is passed along with the names; the null marks their end.
    names.push_back(nullptr);
    const std::size_t dims[2] = {1, 1};
    MatVarHandle var = checked(Mat_VarCreateStruct2(nullptr, 2, dims, names.data()));
    std::size_t index = 0;
    for (const auto& [_, value] : fields)
        Mat_VarSetStructFieldByIndex(var.get(), index++, 0, make_var(value, keep).release());
    return var;
}

// Bool shares its class with UInt8, and callers add the logical flag to tell them apart. Float16
// maps to single because numeric_var widens it first, and a complex type maps to the class of its
// parts. DateTime and generic types are filtered out by the callers, so the default is for double
// and Complex128.
MatClass mat_class(DType dtype) {
    switch (dtype) {
        case DType::Bool:
            return {MAT_C_UINT8, MAT_T_UINT8};
        case DType::Int8:
            return {MAT_C_INT8, MAT_T_INT8};
        case DType::Int16:
            return {MAT_C_INT16, MAT_T_INT16};
        case DType::Int32:
            return {MAT_C_INT32, MAT_T_INT32};
        case DType::Int64:
        case DType::TimeDelta:
            return {MAT_C_INT64, MAT_T_INT64};
        case DType::UInt8:
            return {MAT_C_UINT8, MAT_T_UINT8};
        case DType::UInt16:
            return {MAT_C_UINT16, MAT_T_UINT16};
        case DType::UInt32:
            return {MAT_C_UINT32, MAT_T_UINT32};
        case DType::UInt64:
            return {MAT_C_UINT64, MAT_T_UINT64};
        case DType::Float16:
        case DType::Float32:
        case DType::Complex64:
            return {MAT_C_SINGLE, MAT_T_SINGLE};
        default:
            return {MAT_C_DOUBLE, MAT_T_DOUBLE};
    }
}

/// Row-major samples in MATLAB's column-major order (vectors and scalars are the same either way).
template <class T>
std::shared_ptr<const std::vector<T>> column_major(std::span<const T> row_major, const Shape& shape) {
    auto out = std::make_shared<std::vector<T>>(row_major.size());
    const std::vector<std::size_t> order = mat::column_major_order(shape);
    // order[i] is the place that row-major sample i takes. In a 2 × 3 array, sample 1 (row 0,
    // column 1) goes to place 2, after the two samples of column 0.
    for (std::size_t i = 0; i < row_major.size(); ++i) (*out)[order[i]] = row_major[i];
    return out;
}

// Order matters only with two or more dimensions longer than one: 1 × 5 × 1 reads the same either
// way, 2 × 3 does not.
bool needs_reorder(const Shape& shape) {
    std::size_t long_dims = 0;
    for (std::size_t d : shape) long_dims += d > 1;
    return long_dims > 1;
}

/// The samples of a fixed-width array as one column-major buffer of T, copied only when needed.
template <class T>
const void* samples_of(const Array& array, std::span<const T> values, Keep& keep) {
    if (!needs_reorder(array.shape())) {
        // The returned pointer leads into the array's store, so sharing the store keeps it valid
        // even if the Array object goes away first.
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
            // The Float32 array is a temporary, but the inner call puts its store, or a reordered
            // copy, into keep before it ends.
            return numeric_var(Array::from_vector(DType::Float32, std::move(singles), array.shape()), keep, dims);
        } else if constexpr (is_complex(D)) {
            using Part = typename T::value_type;
            // matio wants real and imaginary parts apart, so one buffer holds all real parts and
            // then all imaginary ones: for three values, places 0 to 2 and 3 to 5. Reordering
            // happens in the same pass.
            auto parts = std::make_shared<std::vector<Part>>(2 * values.size());
            const std::vector<std::size_t> order = mat::column_major_order(array.shape());
            for (std::size_t i = 0; i < values.size(); ++i) {
                (*parts)[order[i]] = values[i].real();
                (*parts)[values.size() + order[i]] = values[i].imag();
            }
            auto split = std::make_shared<mat_complex_split_t>();
            split->Re = parts->data();
            split->Im = parts->data() + values.size();
            // matio copies neither the samples nor the split struct that points to them, so both
            // have to stay alive.
            keep.push_back(parts);
            keep.push_back(split);
            return checked(Mat_VarCreate(nullptr, cls.class_type, cls.data_type, rank, dims.data(), split.get(),
                                         MAT_F_COMPLEX | MAT_F_DONT_COPY_DATA));
        } else {
            // The variable merely points at data, which keep holds. The const_cast is there
            // because matio's parameter is a plain void pointer.
            const void* data = samples_of<T>(array, values, keep);
            const int flags = MAT_F_DONT_COPY_DATA | (D == DType::Bool ? MAT_F_LOGICAL : 0);
            MatVarHandle var = checked(Mat_VarCreate(nullptr, cls.class_type, cls.data_type, rank, dims.data(),
                                                     const_cast<void*>(data), flags));
            var->isLogical = D == DType::Bool;
            return var;
        }
    });
}

// Fixed-width arrays go to numeric_var; generic and DateTime arrays become cells with one variable
// for each element. Passing dims says that the samples are already column-major, so no reordering
// follows.
MatVarHandle array_var(const Array& array, Keep& keep, std::optional<std::vector<std::size_t>> dims = {}) {
    if (!is_generic(array.dtype()) && array.dtype() != DType::DateTime)
        return numeric_var(array, keep, dims ? *dims : mat_dims(array.shape()));
    std::vector<std::size_t> row_of(array.size());
    if (dims || !needs_reorder(array.shape())) {
        for (std::size_t i = 0; i < row_of.size(); ++i) row_of[i] = i;
    } else {
        // cell_of asks by target position, so the order is inverted here. For 2 × 3, order[1] is
        // 2, hence row_of[2] is 1 and cell 2 takes row-major element 1.
        const std::vector<std::size_t> order = mat::column_major_order(array.shape());
        for (std::size_t i = 0; i < order.size(); ++i) row_of[order[i]] = i;
    }
    return cell_of(dims ? *dims : mat_dims(array.shape()), array.size(),
                   [&](std::size_t k) { return make_var(array.at(row_of[k]), keep); });
}

// Goes through a zero-dimensional array so that lone numbers and arrays share numeric_var; keep
// holds the sample after the temporary array is gone.
template <DType D, class T>
MatVarHandle scalar_var(T value, Keep& keep) {
    return numeric_var(Array::scalar(D, static_cast<storage_t<D>>(value)), keep, {1, 1});
}

// Picks the variable for a value by its kind and calls itself for nested values. Lone integers are
// written with 64 bits and reals as double. Absent gives an empty char array, so a struct field or
// cell that holds it is still filled.
MatVarHandle make_var(const Value& value, Keep& keep) {
    switch (value.kind()) {
        case ValueKind::Absent:
            return char_var("");
        case ValueKind::Bool:
            return scalar_var<DType::Bool>(value.as_bool() ? 1 : 0, keep);
        case ValueKind::Int:
            return scalar_var<DType::Int64>(value.as_int(), keep);
        case ValueKind::UInt:
            return scalar_var<DType::UInt64>(value.as_uint(), keep);
        case ValueKind::Real:
            return scalar_var<DType::Float64>(value.as_real(), keep);
        case ValueKind::Complex:
            return scalar_var<DType::Complex128>(value.as_complex(), keep);
        case ValueKind::Text:
            return char_var(value.as_text());
        // Bytes take the text path, so sequences that are not valid UTF-8 are repaired, not kept
        // as they are.
        case ValueKind::Bytes:
            return char_var(value.as_bytes().data);
        case ValueKind::DateTime:
            return char_var(iso_datetime(value.as_datetime().ns));
        case ValueKind::Array:
            return array_var(value.as_array(), keep);
        case ValueKind::Struct:
            return struct_var(value.as_struct(), keep);
        case ValueKind::List: {
            const List& items = value.as_list();
            return cell_of({items.size(), 1}, items.size(), [&](std::size_t k) { return make_var(items[k], keep); });
        }
    }
    return char_var("");
}

// Prefers what matio itself reported; fallback serves when it left no message.
[[noreturn]] void fail_matio(const OutputFile& out, const mat::MatioMessages& messages, const char* fallback) {
    fail(ErrorKind::IO, "Cannot write " + path_text(out.target()) + ": " +
                            (messages.text().empty() ? std::string(fallback) : messages.text()));
}

// The header goes to the output once, so this is also the offset at which an element starts in
// each file that matio_file returns.
constexpr std::size_t HEADER_BYTES = 128;
using mat::MI_COMPRESSED, mat::MI_INT32, mat::MI_INT8, mat::MI_MATRIX, mat::MI_UINT32, mat::padded;

/// A file that lives in memory only, for matio to write the variables we do not lay out ourselves.
class MemoryFile {
  public:
    MemoryFile() : fd_(::memfd_create("kaldex-mat", MFD_CLOEXEC)) {
        if (fd_ < 0) fail(ErrorKind::IO, "Cannot create a memory file: " + std::generic_category().message(errno));
    }
    // matio opens the file by name and so has a descriptor of its own; this closes ours.
    ~MemoryFile() { ::close(fd_); }
    // A copy would close the same descriptor twice.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    /// A name that opens this file (matio opens files by name).
    std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
    std::vector<std::byte> bytes() const {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) fail(ErrorKind::IO, "Cannot read a memory file");
        std::vector<std::byte> out(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // pread may return fewer bytes than asked, so reading goes on from done. Zero before the
        // expected size counts as a failure too, which also keeps the loop from running forever.
        while (done < out.size()) {
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(done));
            if (n <= 0) fail(ErrorKind::IO, "Cannot read a memory file");
            done += static_cast<std::size_t>(n);
        }
        return out;
    }

  private:
    int fd_;
};

/// matio does not report failed writes (a full disk, a memory limit): the file it leaves is then
/// cut short. A complete file is the 128-byte header and exactly one element as long as its tag says.
void check_complete(const OutputFile& out, std::span<const std::byte> file) {
    // The eight bytes are the element's tag, type and length, which must be there before it can be
    // read.
    bool whole = file.size() >= HEADER_BYTES + 8;
    if (whole) {
        std::uint32_t tag[2];
        std::memcpy(tag, file.data() + HEADER_BYTES, sizeof tag);
        // A matrix tag of 50 bytes stands for 56 in the file, so the whole file must have 128 + 8
        // + 56 = 192 bytes. A compressed element is not padded and counts as its tag says.
        const std::uint64_t length = tag[0] == MI_MATRIX ? padded(tag[1]) : tag[1];  // miMATRIX is padded
        whole = HEADER_BYTES + 8 + length == file.size();
    }
    if (!whole)
        fail(ErrorKind::IO, "Cannot write " + path_text(out.target()) + ": the file was cut short (" +
                                std::to_string(file.size()) + " bytes written; is the disk full?)");
}

/// The file matio writes for var alone (its header only when var is null).
std::vector<std::byte> matio_file(const OutputFile& out, matvar_t* var, matio_compression compression) {
    // Declared first and so destroyed last: on a failure the matio handle is closed while the
    // memory file still exists.
    const MemoryFile memory;
    mat::MatioMessages messages(false);
    mat::MatFileHandle file(Mat_CreateVer(memory.name().c_str(), nullptr, MAT_FT_MAT5));
    if (!file) fail_matio(out, messages, "matio could not create the file");
    if (var && Mat_VarWrite(file.get(), var, compression) != 0)
        fail_matio(out, messages, ("matio could not write variable '" + std::string(var->name) + "'").c_str());
    // Closing comes before reading so that everything matio has buffered is in the file. release()
    // keeps the handle from closing it a second time.
    if (Mat_Close(file.release()) != 0) fail_matio(out, messages, "matio could not close the file");
    std::vector<std::byte> bytes = memory.bytes();
    if (var) check_complete(out, bytes);
    return bytes;
}

/// A real numeric or logical array laid out by us: its samples go to the file (or the
/// compressor) straight from the array, with no copy by matio.
struct NumericElement {
    std::vector<std::byte> head;  // the element's tag up to the tag of its samples
    // A view into the array's store or a reordered copy, valid as long as the Keep given to
    // numeric_element.
    std::span<const std::byte> samples;
    // Zero bytes, 0 to 7, that bring the samples to a multiple of eight.
    std::size_t padding = 0;
};

// Appends value in the machine's byte order and at its exact size, so the type at each call
// decides how many bytes the field takes.
template <class T>
void put(std::vector<std::byte>& out, T value) {
    const auto* bytes = reinterpret_cast<const std::byte*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void put_padded(std::vector<std::byte>& out, std::span<const std::byte> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    // resize fills with zeros: 12 bytes are followed by 4 more.
    out.resize(out.size() + padded(bytes.size()) - bytes.size());
}

// Returns nothing for entries that matio has to write: values that are not arrays, and generic,
// DateTime, complex or Float16 arrays. array points into entry and is not a copy, so entry must
// outlive the result when its samples are used in place.
std::optional<NumericElement> numeric_element(const std::string& name, const MatEntry& entry, Keep& keep) {
    const Array* array = nullptr;
    std::vector<std::size_t> dims;
    if (const auto* matrix = std::get_if<ColumnMajorMatrix>(&entry)) {
        array = &matrix->samples;
        dims = {matrix->rows, matrix->cols};
    } else if (const Value& value = std::get<Value>(entry); value.kind() == ValueKind::Array) {
        array = &value.as_array();
        dims = mat_dims(array->shape());
    }
    if (!array || is_generic(array->dtype()) || array->dtype() == DType::DateTime || is_complex(array->dtype()) ||
        array->dtype() == DType::Float16)
        return std::nullopt;
    const MatClass cls = mat_class(array->dtype());
    std::span<const std::byte> samples = visit_fixed_dtype(array->dtype(), [&](auto tag) {
        using T = storage_t<decltype(tag)::value>;
        // The samples of a ColumnMajorMatrix are one-dimensional, so they pass here without
        // reordering, whatever dims says.
        const void* data = samples_of<T>(*array, array->values<T>(), keep);
        return std::span(static_cast<const std::byte*>(data), array->size() * sizeof(T));
    });
    // Dimensions are stored as signed 32-bit numbers and byte counts in 32-bit fields; larger
    // values would be cut off by the casts below.
    const bool too_long = samples.size() > 0x7FFF'FFF0 ||
                          std::any_of(dims.begin(), dims.end(), [](std::size_t d) { return d > 0x7FFF'FFFF; });
    if (too_long) return std::nullopt;  // beyond the format: matio says so in its own words

    NumericElement element;
    std::vector<std::byte>& head = element.head;
    put(head, MI_MATRIX);
    put(head, std::uint32_t{0});  // set below
    put(head, MI_UINT32);
    put(head, std::uint32_t{8});
    // Class and logical flag share one word, which is how a Bool array is told from a UInt8 one.
    put(head, static_cast<std::uint32_t>(cls.class_type) |
                  (array->dtype() == DType::Bool ? static_cast<std::uint32_t>(MAT_F_LOGICAL) : 0u));
    put(head, std::uint32_t{0});
    put(head, MI_INT32);
    put(head, static_cast<std::uint32_t>(4 * dims.size()));
    std::vector<std::byte> dim_bytes;
    for (std::size_t d : dims) put(dim_bytes, static_cast<std::int32_t>(d));
    // Two dimensions fill 8 bytes exactly; three take 12 and are padded to 16.
    put_padded(head, dim_bytes);
    const auto name_bytes = std::as_bytes(std::span(name.data(), name.size()));
    if (name.size() <= 4) {  // the short form, as matio writes it
        // Size and type share the first four bytes and the name fills the other four. For "ab" the
        // size part is 2 << 16, and two zeros follow the name.
        put(head, static_cast<std::uint32_t>(name.size() << 16 | MI_INT8));
        head.insert(head.end(), name_bytes.begin(), name_bytes.end());
        head.resize(head.size() + 4 - name.size());
    } else {
        put(head, MI_INT8);
        put(head, static_cast<std::uint32_t>(name.size()));
        put_padded(head, name_bytes);
    }
    put(head, static_cast<std::uint32_t>(cls.data_type));
    put(head, static_cast<std::uint32_t>(samples.size()));
    element.samples = samples;
    element.padding = padded(samples.size()) - samples.size();
    // The length leaves out the outer tag's own 8 bytes and replaces the zero put at offset 4. A 3
    // × 1 double array named "x" has a head of 56 bytes and 24 bytes of samples, so the length is
    // 72.
    const auto length = static_cast<std::uint32_t>(head.size() - 8 + samples.size() + element.padding);
    std::memcpy(head.data() + 4, &length, sizeof length);
    return element;
}

/// Writes element whole, or as one miCOMPRESSED element deflated on every core.
void write_numeric(OutputFile& out, const NumericElement& element, bool do_compression) {
    static constexpr std::array<std::byte, 8> zeros{};
    const std::span<const std::byte> padding(zeros.data(), element.padding);
    if (!do_compression) {
        for (std::span<const std::byte> part : {std::span<const std::byte>(element.head), element.samples, padding})
            out.write(part.data(), part.size());
        return;
    }
    // The compressed length is known only after deflating, while the bytes are written as they
    // come. A tag with length 0 holds the place and is overwritten at tag_at afterwards.
    const std::int64_t tag_at = out.offset();
    std::uint32_t tag[2] = {MI_COMPRESSED, 0};
    out.write(tag, sizeof tag);
    // What is compressed is the complete matrix element, its own tag and padding included.
    const std::uint64_t length =
        deflate_in_parallel({element.head, element.samples, padding}, Z_DEFAULT_COMPRESSION,
                            [&](std::span<const std::byte> bytes) { out.write(bytes.data(), bytes.size()); });
    if (length > 0xFFFF'FFFF)
        fail(ErrorKind::IO, "Cannot write " + path_text(out.target()) + ": a compressed variable exceeds 4 GiB");
    tag[1] = static_cast<std::uint32_t>(length);
    out.write_at(tag_at, tag, sizeof tag);
}

// Passing rows and cols as dims marks the samples as already ordered; their product must match the
// number of samples.
MatVarHandle entry_var(const MatEntry& entry, Keep& keep) {
    if (const auto* matrix = std::get_if<ColumnMajorMatrix>(&entry))
        return array_var(matrix->samples, keep, std::vector<std::size_t>{matrix->rows, matrix->cols});
    return make_var(std::get<Value>(entry), keep);
}

}  // namespace

// Gives a Text array, which array_var turns into a cell of char rows.
Array text_cell(const std::vector<std::string>& texts) {
    return Array::from_values(std::vector<Value>(texts.begin(), texts.end()), std::nullopt, DType::Text);
}

void write_mat_variables(OutputFile& out, const MatVariables& variables, bool do_compression) {
    const matio_compression compression = do_compression ? MAT_COMPRESSION_ZLIB : MAT_COMPRESSION_NONE;
    // Taken from a matio file without variables, so the header is matio's own in both paths.
    const std::vector<std::byte> header = matio_file(out, nullptr, compression);
    out.write(header.data(), std::min(header.size(), HEADER_BYTES));
    for (const auto& [name, value] : variables) {
        // One Keep for each variable releases reordered copies before the next one starts. It is
        // declared before var, so the buffers outlast the variable that points at them.
        Keep keep;
        if (const std::optional<NumericElement> element = numeric_element(name, value, keep)) {
            write_numeric(out, *element, do_compression);
            continue;
        }
        MatVarHandle var = entry_var(value, keep);
        // matio releases the name with free() when it frees the variable, so it needs a malloc'd
        // copy.
        var->name = strdup(name.c_str());
        const std::vector<std::byte> file = matio_file(out, var.get(), compression);
        // check_complete has already made sure that the file is longer than its header, so the
        // subtraction cannot wrap.
        out.write(file.data() + HEADER_BYTES, file.size() - HEADER_BYTES);
    }
    // Comes last, so a failure in any variable leaves before the output is committed.
    out.commit();
}

}  // namespace kaldex::convert
