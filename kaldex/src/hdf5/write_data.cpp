/*
 * Turns arrays, texts and rows supplied on request into HDF5 datasets, and single values into
 * attributes. Numeric data goes through write_rows, which picks the types, the dataspace and the
 * creation properties, creates the dataset and then chooses one of three routes: one write of the
 * whole buffer, a loop over blocks of rows, or gzip chunks deflated on several threads and stored
 * ready-made. write_array only wraps an array as a RowSource for that path, while write_texts
 * makes its own single write, since strings reach HDF5 as pointers. The chunk shape is computed
 * once for the properties and again for the writing, and the two must agree.
 */
#include "hdf5/write_data.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

#include "common/parallel_for.h"
#include "hdf5/types.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::h5 {

namespace {

// Bounds both the chunks of filtered datasets and the row blocks used to write unfiltered ones.
constexpr std::size_t TARGET_CHUNK_BYTES = 1024 * 1024;

Dataspace scalar_space() {
    return Dataspace(H5Screate(H5S_SCALAR), "Unable to create a dataspace");
}

/// A dataspace of shape; with growable set, its zero-length axes are unlimited so that the
/// dataset can be chunked (and filtered) although it holds nothing.
Dataspace simple_space(const Shape& shape, bool growable = false) {
    const std::vector<hsize_t> dims(shape.begin(), shape.end());
    // A shape without axes means one element, not none, so it becomes a scalar space.
    if (dims.empty()) return scalar_space();
    std::vector<hsize_t> most = dims;
    if (growable)
        for (hsize_t& d : most)
            if (d == 0) d = H5S_UNLIMITED;
    // Where most equals dims the extent is fixed; only the zero-length axes raised above can grow.
    return Dataspace(H5Screate_simple(static_cast<int>(dims.size()), dims.data(), most.data()),
                     "Unable to create a dataspace");
}

// Filters work on chunks, and a scalar dataset cannot be chunked, so a zero-dimensional shape
// drops the filter. A shape with a zero-length axis still counts as filtered.
bool filtered(const Shape& shape, const Hdf5Compression& compression) {
    return compression.compression.has_value() && !shape.empty();
}

// Writes one element, replacing any attribute of that name: it is deleted first because H5Acreate2
// fails on an existing name, and the old one may have another type. value points at one element
// laid out as memory describes, which for variable-length text means the address of a char
// pointer.
void write_scalar_attribute(hid_t object, const std::string& name, hid_t stored, hid_t memory, const void* value) {
    const std::string context = "Unable to write attribute '" + name + "'";
    if (check_tri(H5Aexists(object, name.c_str()), context)) check(H5Adelete(object, name.c_str()), context);
    const Dataspace space = scalar_space();
    const Attribute attribute(H5Acreate2(object, name.c_str(), stored, space.get(), H5P_DEFAULT, H5P_DEFAULT), context);
    check(H5Awrite(attribute.get(), memory, value), context);
}

/// About a mebibyte of the leading (sample) axis per chunk, so a reader that takes whole
/// vectors or row ranges touches few chunks. When one row of the later axes is already larger,
/// those axes are halved in turn. A zero-length axis gets a chunk of one (its extent is then
/// unlimited, the only form HDF5 accepts), so empty vectors keep the filter the caller chose.
std::vector<hsize_t> chunk_shape(const Shape& shape, std::size_t element_size) {
    std::vector<hsize_t> chunk(shape.begin(), shape.end());
    // A chunk dimension of zero is not valid in HDF5, and it would also make row_bytes zero below.
    for (hsize_t& d : chunk) d = std::max<hsize_t>(d, 1);
    std::size_t row_bytes = element_size;
    for (std::size_t axis = 1; axis < chunk.size(); ++axis) row_bytes *= static_cast<std::size_t>(chunk[axis]);
    // Halves axis 1 down to one before it touches axis 2, and stops once a row fits. With shape
    // {1000, 3000, 200} of 8-byte elements a row takes 4,800,000 bytes; axis 1 goes 3000, 1500,
    // 750, 375, which leaves 600,000 bytes and the chunk {1, 375, 200}. The division is exact
    // because chunk[axis] is a factor of row_bytes.
    for (std::size_t axis = 1; row_bytes > TARGET_CHUNK_BYTES && axis < chunk.size();) {
        if (chunk[axis] > 1) {
            row_bytes = row_bytes / static_cast<std::size_t>(chunk[axis]);
            chunk[axis] = (chunk[axis] + 1) / 2;
            row_bytes *= static_cast<std::size_t>(chunk[axis]);
        } else {
            ++axis;
        }
    }
    // At least one row, even when a single row is over the target. For rows of 512 bytes this
    // gives 2048 rows per chunk.
    const hsize_t rows = std::max<hsize_t>(1, TARGET_CHUNK_BYTES / std::max<std::size_t>(row_bytes, 1));
    // HDF5 rejects a chunk longer than a fixed axis, so a short dataset gets one chunk of just its
    // own rows.
    chunk.front() = std::min(chunk.front(), rows);
    return chunk;
}

// Booleans are stored as enums and complex numbers as compounds, so their classes differ from
// these two and szip leaves them unfiltered.
bool szip_applies(hid_t file_type) {
    const H5T_class_t cls = H5Tget_class(file_type);
    return cls == H5T_INTEGER || cls == H5T_FLOAT;
}

// Expects settings that passed check_compression: the filter name must be present, and any name
// other than gzip is handled as szip here.
void set_filter(hid_t properties, hid_t stored, const Hdf5Compression& compression, hsize_t chunk_elements) {
    if (*compression.compression == "gzip") {
        const int level = compression.compression_opts.value_or(4);
        check(H5Pset_deflate(properties, static_cast<unsigned>(level)), "Unable to set the gzip filter");
    } else if (const int pixels = compression.compression_opts.value_or(8);
               szip_applies(stored) && chunk_elements >= static_cast<hsize_t>(pixels)) {
        // szip codes numbers only, in blocks of pixels: strings, records and chunks smaller
        // than one block (tiny and empty vectors) stay unfiltered.
        check(H5Pset_szip(properties, H5_SZIP_NN_OPTION_MASK, static_cast<unsigned>(pixels)),
              "Unable to set the szip filter");
    }
}

}  // namespace

void check_compression(const Hdf5Compression& compression) {
    // Without a filter name the options are not looked at, so a stray level or pixel count passes.
    if (!compression.compression) return;
    const std::string& filter = *compression.compression;
    if (filter == "gzip") {
        // The defaults of 4 for gzip and 8 for szip are repeated in set_filter, and the gzip one
        // in write_rows too; change them together.
        const int level = compression.compression_opts.value_or(4);
        if (level < 0 || level > 9)
            fail(ErrorKind::InvalidValue, "GZIP setting must be an integer from 0-9, not " + std::to_string(level));
    } else if (filter == "szip") {
        const int pixels = compression.compression_opts.value_or(8);
        if (pixels < 2 || pixels > 32 || pixels % 2 != 0)
            fail(ErrorKind::InvalidValue,
                 "SZIP pixels per block must be an even integer from 2-32, not " + std::to_string(pixels));
    } else {
        fail(ErrorKind::InvalidValue, "Compression filter '" + filter + "' is not available. Supported: gzip, szip");
    }
}

File create_file(const OutputFile& output) {
    // The helper made the file; HDF5 truncates it and writes it by name.
    return File(H5Fcreate(output.temporary_path().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT),
                "Unable to create HDF5 file " + path_text(output.target()));
}

// The id is taken out of the handle so that the result of H5Fclose can be checked here. With
// default access properties HDF5 puts off the real close while objects in the file are still open,
// so groups, datasets and attributes should be closed before this call.
void close_file(File file, const OutputFile& output) {
    check(H5Fclose(file.release()), "Unable to write HDF5 file " + path_text(output.target()));
}

Group create_ordered_group(hid_t location, const std::string& name) {
    const std::string context = "Unable to create group '" + name + "'";
    const PropertyList properties(H5Pcreate(H5P_GROUP_CREATE), context);
    // HDF5 accepts the index flag only together with the tracking flag, and both have to be set
    // when the group is created.
    check(H5Pset_link_creation_order(properties.get(), H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED), context);
    return Group(H5Gcreate2(location, name.c_str(), H5P_DEFAULT, properties.get(), H5P_DEFAULT), context);
}

void write_attribute(hid_t object, const std::string& name, const std::string& text) {
    const Datatype type = vlen_string_type();
    // A variable-length string element in memory is a char pointer, so HDF5 gets the address of
    // this one. The text is written up to its first NUL byte.
    const char* pointer = text.c_str();
    write_scalar_attribute(object, name, type.get(), type.get(), &pointer);
}

// Without this overload a string literal would pick the bool one, because pointer to bool is a
// built-in conversion and ranks above the conversion to std::string.
void write_attribute(hid_t object, const std::string& name, const char* text) {
    write_attribute(object, name, std::string(text));
}

// A plain int argument is ambiguous between this overload and those for double and bool, so
// callers must pass a 64-bit integer explicitly.
void write_attribute(hid_t object, const std::string& name, std::int64_t number) {
    write_scalar_attribute(object, name, H5T_STD_I64LE, H5T_NATIVE_INT64, &number);
}

void write_attribute(hid_t object, const std::string& name, double number) {
    write_scalar_attribute(object, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &number);
}

void write_attribute(hid_t object, const std::string& name, bool flag) {
    const Datatype stored = file_type(DType::Bool);
    // The stored enum has a signed base and the memory enum an unsigned one. HDF5 converts enums
    // by member name, so FALSE and TRUE must be spelled the same in both.
    const Datatype memory = bool_enum_type();
    const std::uint8_t value = flag ? 1 : 0;
    write_scalar_attribute(object, name, stored.get(), memory.get(), &value);
}

void write_attribute(hid_t object, const std::string& name, const std::vector<std::int64_t>& numbers) {
    const std::string context = "Unable to write attribute '" + name + "'";
    if (check_tri(H5Aexists(object, name.c_str()), context)) check(H5Adelete(object, name.c_str()), context);
    const hsize_t n = numbers.size();
    const Dataspace space(H5Screate_simple(1, &n, nullptr), context);
    const Attribute attribute(H5Acreate2(object, name.c_str(), H5T_STD_I64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT),
                              context);
    // With no numbers the attribute exists with length zero and there is nothing to write; data()
    // may then be null.
    if (n) check(H5Awrite(attribute.get(), H5T_NATIVE_INT64, numbers.data()), context);
}

Datatype file_type(DType dtype) {
    // The predefined type ids belong to the library and must not be closed, so the owning handle
    // gets a copy.
    const auto copy = [](hid_t t) { return Datatype(H5Tcopy(t), "Unable to copy an HDF5 type"); };
    switch (dtype) {
        case DType::Bool: {
            Datatype t(H5Tenum_create(H5T_STD_I8LE), "Unable to build a boolean type");
            const std::int8_t no = 0, yes = 1;
            check(H5Tenum_insert(t.get(), "FALSE", &no), "Unable to build a boolean type");
            check(H5Tenum_insert(t.get(), "TRUE", &yes), "Unable to build a boolean type");
            return t;
        }
        case DType::Int8:
            return copy(H5T_STD_I8LE);
        case DType::Int16:
            return copy(H5T_STD_I16LE);
        case DType::Int32:
            return copy(H5T_STD_I32LE);
        case DType::Int64:
        // Times and durations are stored as bare 64-bit integers. The type carries no unit and
        // looks the same as Int64, so a reader needs that information from elsewhere.
        case DType::DateTime:
        case DType::TimeDelta:
            return copy(H5T_STD_I64LE);
        case DType::UInt8:
            return copy(H5T_STD_U8LE);
        case DType::UInt16:
            return copy(H5T_STD_U16LE);
        case DType::UInt32:
            return copy(H5T_STD_U32LE);
        case DType::UInt64:
            return copy(H5T_STD_U64LE);
        case DType::Float16:
            return half_float_type();
        case DType::Float32:
            return copy(H5T_IEEE_F32LE);
        case DType::Float64:
            return copy(H5T_IEEE_F64LE);
        case DType::Complex64:
        case DType::Complex128: {
            const bool single = dtype == DType::Complex64;
            // Bytes per component, and so the offset of i: Complex64 takes 8 bytes with i at 4,
            // Complex128 takes 16 with i at 8. There is no padding between the members.
            const std::size_t part = single ? 4 : 8;
            Datatype t(H5Tcreate(H5T_COMPOUND, 2 * part), "Unable to build a complex type");
            const hid_t part_type = single ? H5T_IEEE_F32LE : H5T_IEEE_F64LE;
            check(H5Tinsert(t.get(), "r", 0, part_type), "Unable to build a complex type");
            check(H5Tinsert(t.get(), "i", part, part_type), "Unable to build a complex type");
            return t;
        }
        case DType::Object:
        case DType::Text:
            return vlen_string_type();
    }
    fail(ErrorKind::Unsupported, "No HDF5 type for this element type");
}

PropertyList creation_properties(const Shape& shape, std::size_t element_size, hid_t stored,
                                 const Hdf5Compression& compression) {
    check_compression(compression);  // writers check it before the file exists; this keeps set_filter safe
    PropertyList properties(H5Pcreate(H5P_DATASET_CREATE), "Unable to create dataset properties");
    // Without a filter the default layout stays, which is contiguous.
    if (!filtered(shape, compression)) return properties;
    const std::vector<hsize_t> chunk = chunk_shape(shape, element_size);
    check(H5Pset_chunk(properties.get(), static_cast<int>(chunk.size()), chunk.data()),
          "Unable to set the chunk shape");
    // The szip check needs the number of elements in a chunk, not its bytes.
    hsize_t elements = 1;
    for (hsize_t d : chunk) elements *= d;
    set_filter(properties.get(), stored, compression, elements);
    return properties;
}

namespace {

/// gzip chunks deflated on every core and written as they are: HDF5 would deflate them one at
/// a time. Only where the samples in memory are already the stored bytes (little-endian).
bool deflate_in_parallel(const Hdf5Compression& compression, const std::vector<hsize_t>& chunk, const Shape& shape) {
    // The direct route skips HDF5's type conversion, so the bytes from the source must match
    // file_type exactly. Booleans do, since 0 and 1 are the same byte in the signed and the
    // unsigned enum.
    if (std::endian::native != std::endian::little || *compression.compression != "gzip") return false;
    for (std::size_t axis = 1; axis < chunk.size(); ++axis)
        if (chunk[axis] != shape[axis]) return false;  // a chunk must hold whole rows
    return true;
}

std::vector<unsigned char> deflated_chunk(const RowSource& source, std::size_t chunk, std::size_t chunk_rows, int level,
                                          const std::string& context) {
    const std::size_t chunk_bytes = chunk_rows * source.row_bytes;
    const std::size_t row = chunk * chunk_rows;
    std::vector<unsigned char> raw(chunk_bytes, 0);  // the last chunk is padded, as HDF5 does
    // With 5000 rows in chunks of 2048, chunk 2 starts at row 4096 and gets 904 rows; the other
    // 1144 stay zero.
    source.fill(row, std::min(chunk_rows, source.rows - row), reinterpret_cast<char*>(raw.data()));
    // size goes in as the capacity and comes back as the packed length. compressBound covers the
    // worst case, so even data that does not shrink fits.
    uLongf size = compressBound(static_cast<uLong>(chunk_bytes));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(chunk_bytes), level) != Z_OK)
        fail(ErrorKind::IO, context + " (deflate failed)");
    packed.resize(size);
    return packed;
}

/// Deflates the chunks on every core and writes each, in order, as soon as it and those before
/// it are done. A chunk starts only within a window of the last one written, so memory stays at
/// a few chunks per core however long the dataset.
void write_deflated_chunks(hid_t dataset, const RowSource& source, std::size_t chunk_rows, int level,
                           const std::string& context) {
    // Rounded up, so a partial last chunk counts: 5000 rows in chunks of 2048 make 3.
    const std::size_t n_chunks = (source.rows + chunk_rows - 1) / chunk_rows;
    const std::size_t window = 2 * detail::worker_count();
    std::mutex mutex;
    std::condition_variable progress;
    std::map<std::size_t, std::vector<unsigned char>> done;
    std::size_t written = 0;
    bool failed = false;
    detail::parallel_for(n_chunks, [&](std::size_t k) {
        try {
            {
                std::unique_lock lock(mutex);
                // With 8 workers the window is 16, so chunk 16 waits until chunk 0 is written. The
                // chunk numbered written may always go ahead, but parallel_for has to start
                // indices in roughly ascending order, or all workers could wait for a chunk that
                // none has begun.
                progress.wait(lock, [&] { return failed || k < written + window; });
                if (failed) return;
            }
            // Done without the lock, as this is the part that runs in parallel. source.fill is
            // therefore called from several threads at once and must allow that.
            std::vector<unsigned char> packed = deflated_chunk(source, k, chunk_rows, level, context);
            // Guards done and written, and also keeps the H5Dwrite_chunk calls from overlapping,
            // which a usual HDF5 build does not support.
            const std::lock_guard lock(mutex);
            done.emplace(k, std::move(packed));
            const QuietErrors quiet;  // this may be a worker thread
            // Writes the unbroken run of finished chunks. If chunk 3 is ready before chunk 2 it
            // stays in done, and the worker that finishes 2 writes both.
            for (auto next = done.find(written); !failed && next != done.end(); next = done.find(written)) {
                std::vector<hsize_t> offset(source.rank, 0);
                // The offset counts elements, not chunks. The other axes stay at zero because a
                // chunk here spans them fully, and source.rank must equal the rank of the dataset.
                offset.front() = written * chunk_rows;
                // The zero is the filter mask: no filter was skipped, so readers will inflate the
                // chunk.
                check(H5Dwrite_chunk(dataset, H5P_DEFAULT, 0, offset.data(), next->second.size(), next->second.data()),
                      context);
                done.erase(next);
                ++written;
            }
            progress.notify_all();
        } catch (...) {
            {
                const std::lock_guard lock(mutex);
                // Unwinding has already released the lock taken in the try block. Setting the flag
                // wakes the waiting workers, which would otherwise never continue, since written
                // no longer advances.
                failed = true;
            }
            progress.notify_all();
            throw;
        }
    });
}

/// Writes rows block by block through HDF5 (any filter), so a source built on the fly is
/// never held whole.
void write_row_blocks(hid_t dataset, hid_t memory, const Shape& shape, const RowSource& source, std::size_t block_rows,
                      const std::string& context) {
    const Dataspace file_space(H5Dget_space(dataset), context);
    std::vector<char> buffer(block_rows * source.row_bytes);
    // block_rows must be at least 1 or the loop would not advance; both calls in write_rows see to
    // that.
    for (std::size_t row = 0; row < source.rows; row += block_rows) {
        const std::size_t rows = std::min(block_rows, source.rows - row);
        std::vector<hsize_t> start(shape.size(), 0), count(shape.begin(), shape.end());
        start.front() = row;
        count.front() = rows;
        check(H5Sselect_hyperslab(file_space.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr),
              context);
        // Made anew for each block because the last one may hold fewer rows; its shape must match
        // the selection in the file.
        const Dataspace memory_space(H5Screate_simple(static_cast<int>(count.size()), count.data(), nullptr), context);
        source.fill(row, rows, buffer.data());
        check(H5Dwrite(dataset, memory, memory_space.get(), file_space.get(), H5P_DEFAULT, buffer.data()), context);
    }
}

}  // namespace

void write_rows(hid_t location, const std::string& name, DType dtype, const Shape& shape, const RowSource& source,
                const Hdf5Compression& compression) {
    const std::string context = "Unable to write dataset '" + name + "'";
    const Datatype stored = file_type(dtype);
    const Datatype memory = memory_type(dtype);
    const bool chunked = filtered(shape, compression);
    const Dataspace space = simple_space(shape, chunked);
    const PropertyList properties = creation_properties(shape, item_size(dtype), stored.get(), compression);
    const Dataset dataset(
        H5Dcreate2(location, name.c_str(), stored.get(), space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
        context);
    // An empty dataset is still created, with its type, shape and any filter, but has no data to
    // write.
    if (element_count(shape) == 0) return;
    if (shape.empty() || !chunked) {
        if (source.contiguous) {
            check(H5Dwrite(dataset.get(), memory.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, source.contiguous), context);
            return;
        }
        write_row_blocks(dataset.get(), memory.get(), shape, source,
                         std::max<std::size_t>(1, TARGET_CHUNK_BYTES / std::max<std::size_t>(source.row_bytes, 1)),
                         context);
        return;
    }
    // Must use the same arguments as creation_properties did: directly written chunks have to
    // start on the dataset's real chunk boundaries and have its chunk size.
    const std::vector<hsize_t> chunk = chunk_shape(shape, item_size(dtype));
    if (deflate_in_parallel(compression, chunk, shape))
        write_deflated_chunks(dataset.get(), source, chunk.front(), compression.compression_opts.value_or(4), context);
    else if (source.contiguous)
        check(H5Dwrite(dataset.get(), memory.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, source.contiguous), context);
    else
        write_row_blocks(dataset.get(), memory.get(), shape, source, chunk.front(), context);
}

void write_array(hid_t location, const std::string& name, const Array& array, const Hdf5Compression& compression) {
    const std::size_t size = item_size(array.dtype());
    // The offset counts elements, hence the multiplication. The samples are taken as one unbroken
    // run from there, with rows one after another.
    const char* samples =
        array.empty() ? nullptr : static_cast<const char*>(array.store()->data()) + array.offset() * size;
    RowSource source;
    source.rank = std::max<std::size_t>(array.ndim(), 1);
    source.rows = array.ndim() ? array.shape().front() : 1;
    // A Float32 array of shape {100, 3} gives 300 * 4 / 100 = 12 bytes. The test avoids dividing
    // by zero when the first axis is empty.
    source.row_bytes = source.rows ? array.size() * size / source.rows : size;
    source.contiguous = samples;
    // Used only on the parallel gzip route, since contiguous serves the others whenever there are
    // samples. It refers to the local source, so it must not outlive this call; write_rows
    // finishes with it before returning.
    source.fill = [samples, &source](std::size_t first, std::size_t count, char* out) {
        std::memcpy(out, samples + first * source.row_bytes, count * source.row_bytes);
    };
    write_rows(location, name, array.dtype(), array.shape(), source, compression);
}

void write_texts(hid_t location, const std::string& name, const std::vector<std::string>& texts,
                 const Hdf5Compression& compression, bool scalar) {
    const std::string context = "Unable to write dataset '" + name + "'";
    const Datatype type = vlen_string_type();
    // The scalar request counts only for exactly one text; otherwise the result is
    // one-dimensional.
    const Shape shape = scalar && texts.size() == 1 ? Shape{} : Shape{texts.size()};
    const Dataspace space = simple_space(shape, filtered(shape, compression));
    // Chunks are sized by the pointer, not by the text: with 8-byte pointers that is up to 131072
    // strings per chunk. The filter acts on the references in the chunks, while HDF5 keeps the
    // characters in its global heap, which filters do not reach.
    const PropertyList properties = creation_properties(shape, sizeof(char*), type.get(), compression);
    const Dataset dataset(
        H5Dcreate2(location, name.c_str(), type.get(), space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
        context);
    if (texts.empty()) return;
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    // The pointers borrow from texts, which must stay unchanged until the write is done. Each
    // string ends at its first NUL byte.
    for (const auto& text : texts) pointers.push_back(text.c_str());
    check(H5Dwrite(dataset.get(), type.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, pointers.data()), context);
}

}  // namespace kaldex::h5
