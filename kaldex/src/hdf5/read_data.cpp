/*
 * Reads a dataset or an attribute into an Array. read_array takes the shape and type, rejects
 * damaged types, checks the declared size and only then lets read_elements pick a reader for the
 * element class. The readers fetch their data through DataSource::read, which hides the difference
 * between datasets and attributes and tries the parallel paths first. Numbers and booleans land
 * directly in the buffer the array takes over, while text, references and other types pass through
 * a raw buffer and are decoded. A ReadBudget shared by several reads adds up their sizes, so that
 * many datasets together are held to the same limits as one.
 */
#include "hdf5/read_data.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "common/memory_guard.h"
#include "hdf5/elements.h"
#include "hdf5/parallel_read.h"
#include "hdf5/types.h"
#include "hdf5/utf8.h"
#include "kaldex/format.h"

namespace kaldex::h5 {

namespace {

/// Samples in a buffer that is not zeroed first: the read overwrites every element, and large
/// datasets would otherwise be written twice.
template <class T>
class ReadBuffer final : public ElementStore {
  public:
    // The elements are indeterminate until a read has filled all n of them, so the buffer must not
    // reach an Array before that.
    explicit ReadBuffer(std::size_t n) : values_(std::make_unique_for_overwrite<T[]>(n)), size_(n) {}
    std::size_t size() const noexcept override { return size_; }
    const void* data() const noexcept override { return values_.get(); }
    T* mutable_data() noexcept { return values_.get(); }

  private:
    std::unique_ptr<T[]> values_;
    std::size_t size_;
};

constexpr std::uint64_t MB = 1024 * 1024;
// Deflate cannot expand data by more than about 1032:1, so no honest file decodes to more than
// this many times its size (with room for small files); more is damage and is refused.
constexpr std::uint64_t MAX_RATIO = 1100;
constexpr std::uint64_t SMALL_FILE_ROOM = 64 * MB;

// Compares with the maximum minus b, because a + b itself could already have wrapped. A total that
// hits the ceiling stays there and still exceeds the limits it is compared with.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The estimate is 1100 times the file size plus 64 MB: a file of 1 MB may decode to 1164 MB. The
// object may be a dataset, an attribute or the file itself, as H5Iget_file_id accepts each of
// them.
std::uint64_t what_file_can_hold(hid_t object, const std::string& label) {
    const File file(H5Iget_file_id(object), "Unable to find the file of " + label);
    hsize_t file_size = 0;
    check(H5Fget_filesize(file.get(), &file_size), "Unable to read the file size");
    // The file size is capped at this value before it is multiplied, so the product cannot wrap.
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / MAX_RATIO;
    return saturating_add(std::min<std::uint64_t>(file_size, most) * MAX_RATIO, SMALL_FILE_ROOM);
}

/// This computer's physical memory: data declared larger could never be held.
std::uint64_t memory_bound() {
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot tell; memory then sets no limit.
    if (pages <= 0 || page <= 0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

std::string more_than_memory() {
    return "more than this computer's memory (" + byte_size_form(memory_bound()) + ")";
}

/// Checks what reading count elements of element_size bytes would take against the limits of
/// the source and of the read's budget; returns the bytes.
std::uint64_t check_size(const DataSource& source, std::size_t count, std::size_t element_size) {
    // Divides instead of multiplying, because the product could wrap: 2^61 elements of 8 bytes
    // would come out as 0 in 64 bits and pass every later test. The zero test guards the division.
    if (element_size != 0 && count > std::numeric_limits<std::size_t>::max() / element_size)
        fail(ErrorKind::Format, "The " + source.label() + " declares more elements than memory can hold");
    const std::uint64_t declared = static_cast<std::uint64_t>(count) * element_size;
    // Two sizes are judged separately: stored, the part that must come from the file, against the
    // file's size, and declared, the whole result, against memory. A large dataset that was never
    // written can pass the first test and still fail the second.
    const std::uint64_t stored = source.stored_part(declared);
    const std::string declares = "The " + source.label() + " declares " + std::to_string(count) + " elements (" +
                                 byte_size_form(declared) + "), ";
    if (stored > what_file_can_hold(source.id(), source.label()))
        fail(ErrorKind::Format, declares + "more than the file can hold");
    if (declared > memory_bound()) fail(ErrorKind::Format, declares + more_than_memory());
    // Charged last, so only data that pass on their own count towards the shared totals. A source
    // without a budget is checked by itself alone.
    if (ReadBudget* budget = source.budget()) budget->charge(source, declared, stored);
    return declared;
}

/// The element count of shape; a product that overflows is damage (the buffer would be too
/// small for what HDF5 then writes into it).
std::size_t checked_count(const DataSource& source, const Shape& shape) {
    // Starting from 1 gives a scalar's empty shape one element.
    std::size_t n = 1;
    for (std::size_t d : shape) {
        if (d != 0 && n > std::numeric_limits<std::size_t>::max() / d)
            fail(ErrorKind::Format, "The " + source.label() + " declares more elements than memory can hold");
        n *= d;
    }
    return n;
}

// HDF5 writes n elements of the memory type into the buffer, so that type must have the same size
// as the storage type chosen for dtype. With no elements the read is skipped and the array is
// empty.
Array read_numbers(const DataSource& source, DType dtype, hid_t memory, Shape shape) {
    const std::size_t n = element_count(shape);
    return visit_fixed_dtype(dtype, [&](auto tag) {
        using T = storage_t<decltype(tag)::value>;
        auto buffer = std::make_shared<ReadBuffer<T>>(n);
        if (n) source.read(memory, buffer->mutable_data());
        return Array::from_store(dtype, std::move(shape), std::move(buffer));
    });
}

Array read_bools(const DataSource& source, Shape shape) {
    const Datatype memory = bool_enum_type();
    const std::size_t n = element_count(shape);
    auto buffer = std::make_shared<ReadBuffer<std::uint8_t>>(n);
    if (n) source.read(memory.get(), buffer->mutable_data());
    return Array::from_store(DType::Bool, std::move(shape), std::move(buffer));
}

// HDF5 matches compound members by name, so the memory type has to carry the file's own names for
// the two parts; with other names the parts would not be filled.
Array read_complex(const DataSource& source, hid_t stored, DType dtype, Shape shape) {
    const Datatype memory = complex_memory_type(dtype, member_name(stored, 0), member_name(stored, 1));
    return read_numbers(source, dtype, memory.get(), std::move(shape));
}

Array read_enum_values(const DataSource& source, hid_t stored, DType base, Shape shape) {
    // HDF5 converts enums only to enums; the native enum keeps the stored integers.
    const Datatype memory(H5Tget_native_type(stored, H5T_DIR_ASCEND), "Unable to read the type of " + source.label());
    return read_numbers(source, base, memory.get(), std::move(shape));
}

// The memory type is a copy of the stored one, so the strings arrive unconverted, one after
// another, each taking size bytes.
Array read_fixed_strings(const DataSource& source, hid_t stored, Shape shape) {
    const std::size_t n = element_count(shape), size = H5Tget_size(stored);
    const Datatype memory(H5Tcopy(stored), "Unable to read the type of " + source.label());
    std::vector<char> raw(n * size);
    if (n) source.read(memory.get(), raw.data());
    const bool null_terminated = H5Tget_strpad(stored) == H5T_STR_NULLTERM;
    TextVectorBuilder texts;
    texts.reserve(n, raw.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view entry(raw.data() + i * size, size);
        // Only null-terminated strings end at their first null. Five bytes holding a, b, null, c,
        // null give "ab" in that case, but a, b, null, c when null-padded, since the loop below
        // strips just the trailing nulls. Space padding is kept.
        if (null_terminated) entry = entry.substr(0, entry.find('\0'));
        while (!entry.empty() && entry.back() == '\0') entry.remove_suffix(1);
        texts.push(decode_utf8(entry));
    }
    return texts.finish(DType::Object, std::move(shape));
}

Array read_variable_strings(const DataSource& source, hid_t stored, hid_t space, Shape shape) {
    const std::size_t n = element_count(shape);
    const Datatype memory = vlen_string_type(H5Tget_cset(stored));
    // Null until the read fills them, so that the reclaim finds nothing to release for an entry
    // that was never written.
    std::vector<char*> pointers(n, nullptr);
    TextVectorBuilder texts;
    if (n) {
        // HDF5 allocates every string of a variable-length read. The reclaim is set up before the
        // read so that the strings are released on leaving the block, also when reading or
        // decoding throws.
        const VlenReclaim reclaim(memory.get(), space, pointers.data());
        source.read(memory.get(), pointers.data());
        std::size_t bytes = 0;
        // Adds up the lengths first so that the builder can reserve its room once. A null pointer
        // counts as an empty string, here and in the loop below.
        for (const char* p : pointers) bytes += p ? std::strlen(p) : 0;
        texts.reserve(n, bytes);
        for (const char* p : pointers) texts.push(decode_utf8(p ? std::string_view(p) : std::string_view()));
    }
    return texts.finish(DType::Object, std::move(shape));
}

// Used both to size an element for the checks and to read it, so the size that was checked is the
// size that is allocated.
Datatype decoded_memory_type(const DataSource& source, hid_t stored) {
    hid_t native_id = H5Tget_native_type(stored, H5T_DIR_ASCEND);
    if (native_id < 0) {
        H5Eclear2(H5E_DEFAULT);
        native_id = H5Tcopy(stored);  // types without a native form (references, opaque) as stored
    }
    return Datatype(native_id, "Unable to read the type of " + source.label());
}

Array read_decoded(const DataSource& source, hid_t stored, hid_t space, Shape shape) {
    const Datatype memory = decoded_memory_type(source, stored);
    const std::size_t n = element_count(shape), size = H5Tget_size(memory.get());
    // Zeroed, unlike the numeric buffers: elements may contain pointers to variable-length data,
    // and the reclaim must not meet stray ones if the read stops early.
    std::vector<unsigned char> raw(n * size, 0);
    // With no elements there is nothing to read or reclaim, but decode_elements still builds the
    // empty array from the type.
    if (n == 0) return decode_elements(memory.get(), raw.data(), 0, std::move(shape));
    const VlenReclaim reclaim(memory.get(), space, raw.data());
    source.read(memory.get(), raw.data());
    return decode_elements(memory.get(), raw.data(), n, std::move(shape));
}

// References are not followed; every element becomes a Bytes value holding its stored bytes.
Array read_references(const DataSource& source, hid_t stored, Shape shape) {
    const std::size_t n = element_count(shape), size = H5Tget_size(stored);
    const Datatype memory(H5Tcopy(stored), "Unable to read the type of " + source.label());
    std::vector<char> raw(n * size);
    if (n) source.read(memory.get(), raw.data());
    std::vector<Value> values;
    values.reserve(n);
    for (std::size_t i = 0; i < n; ++i) values.emplace_back(Bytes{std::string(raw.data() + i * size, size)});
    return Array::from_values(std::move(values), std::move(shape));
}

/// The bytes one element takes once read.
std::size_t memory_element_size(const DataSource& source, const ElementInfo& info, hid_t stored) {
    // Has to agree with what the readers below allocate for an element, as check_size judges the
    // read by it before any buffer exists.
    switch (info.element_class) {
        case ElementClass::Number:
        case ElementClass::Enum:
        case ElementClass::Complex:
            return item_size(info.dtype);
        case ElementClass::Bool:
            return 1;
        case ElementClass::Text:
            // A variable-length string counts as its pointer alone, since the length of its text
            // is unknown until it has been read.
            return is_variable_string(stored) ? sizeof(char*) : H5Tget_size(stored);
        case ElementClass::Reference:
            return H5Tget_size(stored);
        case ElementClass::Other:
            break;
    }
    return H5Tget_size(decoded_memory_type(source, stored).get());
}

// Classes with a reader of their own return inside the switch; Other breaks out to read_decoded,
// which handles types by their native layout.
Array read_elements(const DataSource& source, const ElementInfo& info, hid_t stored, hid_t space, Shape shape) {
    switch (info.element_class) {
        case ElementClass::Number: {
            const Datatype memory = memory_type(info.dtype);
            return read_numbers(source, info.dtype, memory.get(), std::move(shape));
        }
        case ElementClass::Bool:
            return read_bools(source, std::move(shape));
        case ElementClass::Enum:
            return read_enum_values(source, stored, info.dtype, std::move(shape));
        case ElementClass::Complex:
            return read_complex(source, stored, info.dtype, std::move(shape));
        case ElementClass::Text:
            if (is_variable_string(stored)) return read_variable_strings(source, stored, space, std::move(shape));
            return read_fixed_strings(source, stored, std::move(shape));
        case ElementClass::Reference:
            return read_references(source, stored, std::move(shape));
        case ElementClass::Other:
            break;
    }
    return read_decoded(source, stored, space, std::move(shape));
}

}  // namespace

Dataspace DataSource::space() const {
    return attribute_ ? Dataspace(H5Aget_space(id_), "Unable to read the shape of " + label())
                      : Dataspace(H5Dget_space(id_), "Unable to read the shape of " + label());
}

Datatype DataSource::type() const {
    return attribute_ ? Datatype(H5Aget_type(id_), "Unable to read the type of " + label())
                      : Datatype(H5Dget_type(id_), "Unable to read the type of " + label());
}

void DataSource::read(hid_t memory_type, void* buffer) const {
    // The fast paths work on datasets only. When they return false the buffer may be partly
    // written, which does no harm because H5Dread then fills it from the start.
    if (!attribute_ && (read_contiguous(id_, memory_type, buffer) || read_deflated_chunks(id_, memory_type, buffer)))
        return;
    const herr_t status = attribute_ ? H5Aread(id_, memory_type, buffer)
                                     : H5Dread(id_, memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer);
    check(status, "Unable to read " + label());
}

std::string DataSource::label() const {
    return (attribute_ ? "attribute '" : "dataset '") + name_ + "'";
}

// Returns how much of the declared size has to come from the file: all of it or nothing.
// Attributes always count in full, and so does a dataset whenever a query fails.
std::uint64_t DataSource::stored_part(std::uint64_t declared) const {
    if (attribute_) return declared;
    H5D_space_status_t status{};
    // A dataset with even part of its storage allocated counts in full; only one with none at all
    // goes on to the fill value test.
    if (H5Dget_space_status(id_, &status) < 0 || status != H5D_SPACE_STATUS_NOT_ALLOCATED) {
        H5Eclear2(H5E_DEFAULT);
        return declared;
    }
    // Never written: HDF5 hands out the fill value, unless there is none or it is never written.
    const PropertyList properties(H5Dget_create_plist(id_), "Unable to read the storage layout of " + label());
    H5D_fill_value_t fill{};
    H5D_fill_time_t when{};
    // With external files the data are not absent but elsewhere, so such a dataset counts in full
    // too.
    if (H5Pfill_value_defined(properties.get(), &fill) < 0 || H5Pget_fill_time(properties.get(), &when) < 0 ||
        H5Pget_external_count(properties.get()) != 0) {
        H5Eclear2(H5E_DEFAULT);
        return declared;
    }
    // A dataset of 1,000,000 unwritten 8-byte elements with a usable fill value needs 0 bytes from
    // the file, though 8,000,000 are declared. If the fill value is undefined or never written,
    // the full 8,000,000 are returned.
    return fill == H5D_FILL_VALUE_UNDEFINED || when == H5D_FILL_TIME_NEVER ? declared : 0;
}

ReadBudget::ReadBudget(hid_t file) : file_limit_(what_file_can_hold(file, "the file")) {}

// Adds first and tests afterwards, so the message shows the total including this source. With a
// file limit of 1164 MB, two datasets of 700 MB each pass alone, but the second brings the total
// to 1400 MB and fails.
void ReadBudget::charge(const DataSource& source, std::uint64_t declared, std::uint64_t stored) {
    declared_ = saturating_add(declared_, declared);
    stored_ = saturating_add(stored_, stored);
    const std::string reading = "Reading the " + source.label() + " brings the data read from the file to ";
    if (stored_ > file_limit_)
        fail(ErrorKind::Format, reading + byte_size_form(stored_) + ", more than the file can hold");
    if (declared_ > memory_bound())
        fail(ErrorKind::Format, reading + byte_size_form(declared_) + ", " + more_than_memory());
}

// Keeps three cases apart: no value for a null dataspace, which holds no data at all; an empty
// shape for a scalar, which holds one element; and otherwise the dimensions, any of which may be
// 0.
std::optional<Shape> dataspace_shape(hid_t space) {
    const H5S_class_t cls = H5Sget_simple_extent_type(space);
    if (cls == H5S_NULL) return std::nullopt;
    if (cls == H5S_SCALAR) return Shape{};
    const int rank = H5Sget_simple_extent_ndims(space);
    if (rank < 0) raise("Unable to read a dataspace");
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    if (H5Sget_simple_extent_dims(space, dims.data(), nullptr) < 0) raise("Unable to read a dataspace");
    return Shape(dims.begin(), dims.end());
}

std::optional<Array> read_array(const DataSource& source) {
    const Dataspace space = source.space();
    std::optional<Shape> shape = dataspace_shape(space.get());
    if (!shape) return std::nullopt;
    const Datatype stored = source.type();
    // Comes before classify and the size checks, which already rely on the type's layout.
    if (!layout_is_sound(stored.get()))
        fail(ErrorKind::Format, "The " + source.label() + " has a damaged element type");
    const ElementInfo info = classify(stored.get());
    // The readers compute the count again from the same shape and multiply it by the element size
    // without testing for overflow. This call and check_size are what keep those products in
    // range, so they must stay ahead of read_elements.
    const std::size_t n = checked_count(source, *shape);
    const std::uint64_t bytes = check_size(source, n, memory_element_size(source, info, stored.get()));
    return detail::allocating(bytes, [&] { return read_elements(source, info, stored.get(), space.get(), *shape); });
}

}  // namespace kaldex::h5
