#include "hdf5/parallel_read.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "common/parallel_for.h"
#include "hdf5/handles.h"
#include "kaldex/file_range.h"

namespace kaldex::h5 {

namespace {

/// The chunked one-dimensional layout and filters that the parallel path handles.
struct ChunkPlan {
    std::size_t element_size = 0;
    std::size_t elements = 0;
    std::size_t chunk_elements = 0;
    std::size_t chunks = 0;
    bool shuffled = false;  // filter 0 is shuffle, filter 1 deflate; else filter 0 is deflate
};

constexpr std::size_t MAX_WORKERS = 16;

/// Runs task(k) for k in [begin, end) through the task runner; false when any task returned
/// false (the tasks not yet started are then skipped). Exceptions reach the caller.
template <class Task>
bool run_parallel(std::size_t begin, std::size_t end, Task task) {
    std::atomic<bool> ok{true};
    detail::parallel_for(end - begin, [&](std::size_t i) {
        if (ok && !task(begin + i)) ok = false;
    }, MAX_WORKERS);
    return ok;
}

bool plain_numbers(hid_t type) {
    const H5T_class_t cls = H5Tget_class(type);
    if (cls == H5T_INTEGER || cls == H5T_FLOAT) return true;
    return cls == H5T_COMPOUND && H5Tdetect_class(type, H5T_VLEN) == 0 && H5Tdetect_class(type, H5T_STRING) == 0 &&
           H5Tdetect_class(type, H5T_REFERENCE) == 0;
}

bool read_filters(hid_t properties, ChunkPlan& plan) {
    const int n = H5Pget_nfilters(properties);
    if (n != 1 && n != 2) return false;
    H5Z_filter_t ids[2] = {};
    for (int i = 0; i < n; ++i) {
        unsigned flags = 0;
        std::size_t values = 0;
        ids[i] = H5Pget_filter2(properties, static_cast<unsigned>(i), &flags, &values, nullptr, 0, nullptr, nullptr);
    }
    if (n == 1) return ids[0] == H5Z_FILTER_DEFLATE;
    plan.shuffled = true;
    return ids[0] == H5Z_FILTER_SHUFFLE && ids[1] == H5Z_FILTER_DEFLATE;
}

bool make_plan(hid_t dataset, hid_t memory_type, ChunkPlan& plan) {
    const PropertyList properties(H5Dget_create_plist(dataset), "Unable to read a dataset's storage layout");
    if (H5Pget_layout(properties.get()) != H5D_CHUNKED || !read_filters(properties.get(), plan)) return false;
    hsize_t chunk = 0;
    if (H5Pget_chunk(properties.get(), 1, &chunk) != 1 || chunk == 0) return false;
    const Datatype stored(H5Dget_type(dataset), "Unable to read a dataset's type");
    if (H5Tequal(stored.get(), memory_type) <= 0 || !plain_numbers(stored.get())) return false;
    const Dataspace space(H5Dget_space(dataset), "Unable to read a dataset's shape");
    hsize_t elements = 0;
    if (H5Sget_simple_extent_ndims(space.get()) != 1 || H5Sget_simple_extent_dims(space.get(), &elements, nullptr) != 1)
        return false;
    plan.element_size = H5Tget_size(stored.get());
    plan.elements = static_cast<std::size_t>(elements);
    plan.chunk_elements = static_cast<std::size_t>(chunk);
    plan.chunks = (plan.elements + plan.chunk_elements - 1) / plan.chunk_elements;
    hsize_t allocated = 0;
    if (H5Dget_num_chunks(dataset, space.get(), &allocated) < 0 || allocated != plan.chunks) return false;
    return plan.chunks >= 2;
}

/// One stored chunk as read, and the filters HDF5 skipped for it.
struct RawChunk {
    std::vector<unsigned char> bytes;
    std::uint32_t skipped = 0;
};

bool read_raw(hid_t dataset, const ChunkPlan& plan, std::size_t index, RawChunk& raw) {
    const hsize_t offset = static_cast<hsize_t>(index * plan.chunk_elements);
    hsize_t size = 0;
    if (H5Dget_chunk_storage_size(dataset, &offset, &size) < 0) return false;
    const uLong chunk_bytes = static_cast<uLong>(plan.chunk_elements * plan.element_size);
    if (size == 0 || size > compressBound(chunk_bytes)) return false;
    raw.bytes.resize(static_cast<std::size_t>(size));
    return H5Dread_chunk(dataset, H5P_DEFAULT, &offset, &raw.skipped, raw.bytes.data()) >= 0;
}

void unshuffle(const unsigned char* in, unsigned char* out, std::size_t elements, std::size_t element_size,
               std::size_t keep_elements) {
    for (std::size_t b = 0; b < element_size; ++b) {
        const unsigned char* plane = in + b * elements;
        for (std::size_t i = 0; i < keep_elements; ++i) out[i * element_size + b] = plane[i];
    }
}

/// Decodes one chunk into its place in the output; false when it does not decode.
bool decode(const ChunkPlan& plan, std::size_t index, const RawChunk& raw, unsigned char* output) {
    const std::size_t chunk_bytes = plan.chunk_elements * plan.element_size;
    const std::size_t first = index * plan.chunk_elements;
    const std::size_t keep = std::min(plan.chunk_elements, plan.elements - first);
    unsigned char* target = output + first * plan.element_size;
    const unsigned deflate_bit = plan.shuffled ? 1u : 0u;
    const bool inflate = (raw.skipped & (1u << deflate_bit)) == 0;
    const bool shuffle = plan.shuffled && (raw.skipped & 1u) == 0;
    const bool direct = keep == plan.chunk_elements && !shuffle;

    const unsigned char* plain = raw.bytes.data();
    std::vector<unsigned char> scratch;
    if (inflate) {
        if (!direct) scratch.resize(chunk_bytes);
        unsigned char* into = direct ? target : scratch.data();
        uLongf length = static_cast<uLongf>(chunk_bytes);
        if (uncompress(into, &length, raw.bytes.data(), static_cast<uLong>(raw.bytes.size())) != Z_OK ||
            length != chunk_bytes)
            return false;
        if (direct) return true;
        plain = scratch.data();
    } else if (raw.bytes.size() != chunk_bytes) {
        return false;
    }
    if (shuffle) unshuffle(plain, target, plan.chunk_elements, plan.element_size, keep);
    else std::memcpy(target, plain, keep * plan.element_size);
    return true;
}

/// Decodes chunks [begin, end) of raw on several threads.
bool decode_batch(const ChunkPlan& plan, const std::vector<RawChunk>& raw, std::size_t begin, std::size_t end,
                  unsigned char* output) {
    return run_parallel(begin, end, [&](std::size_t k) { return decode(plan, k, raw[k - begin], output); });
}

/// The POSIX descriptor behind a file opened with the default driver, or -1.
int posix_descriptor(hid_t file) {
    const PropertyList access(H5Fget_access_plist(file), "Unable to read file access properties");
    if (H5Pget_driver(access.get()) != H5FD_SEC2) return -1;
    void* handle = nullptr;
    if (H5Fget_vfd_handle(file, access.get(), &handle) < 0 || !handle) return -1;
    return *static_cast<int*>(handle);
}

constexpr std::size_t CONTIGUOUS_PIECE = 8 * 1024 * 1024;
constexpr std::size_t CONTIGUOUS_MINIMUM = 4 * CONTIGUOUS_PIECE;

// The reader program's one hook (see kaldex/file_range.h); none in every other program.
std::atomic<ContiguousFill*> installed_fill{nullptr};

}  // namespace

bool read_deflated_chunks(hid_t dataset, hid_t memory_type, void* buffer) {
    ChunkPlan plan;
    if (!make_plan(dataset, memory_type, plan)) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    const std::size_t workers = std::min(detail::worker_count(), MAX_WORKERS);
    if (workers < 2) return false;
    // Batches bound the memory of raw chunks held at once; HDF5 itself is called from this thread only.
    const std::size_t batch = 4 * workers;
    std::vector<RawChunk> raw(batch);
    auto* output = static_cast<unsigned char*>(buffer);
    for (std::size_t begin = 0; begin < plan.chunks; begin += batch) {
        const std::size_t end = std::min(plan.chunks, begin + batch);
        for (std::size_t k = begin; k < end; ++k) {
            if (!read_raw(dataset, plan, k, raw[k - begin])) {
                H5Eclear2(H5E_DEFAULT);
                return false;
            }
        }
        if (!decode_batch(plan, raw, begin, end, output)) return false;
    }
    return true;
}

bool read_contiguous(hid_t dataset, hid_t memory_type, void* buffer) {
    const PropertyList properties(H5Dget_create_plist(dataset), "Unable to read a dataset's storage layout");
    if (H5Pget_layout(properties.get()) != H5D_CONTIGUOUS) return false;
    const Datatype stored(H5Dget_type(dataset), "Unable to read a dataset's type");
    if (H5Tequal(stored.get(), memory_type) <= 0 || !plain_numbers(stored.get())) return false;
    const Dataspace space(H5Dget_space(dataset), "Unable to read a dataset's shape");
    const hssize_t elements = H5Sget_simple_extent_npoints(space.get());
    const haddr_t offset = H5Dget_offset(dataset);
    if (elements <= 0 || offset == HADDR_UNDEF) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(elements) * H5Tget_size(stored.get());
    if (bytes < CONTIGUOUS_MINIMUM || H5Dget_storage_size(dataset) != bytes) return false;
    const File file(H5Iget_file_id(dataset), "Unable to find a dataset's file");
    hsize_t file_size = 0;
    const int fd = posix_descriptor(file.get());
    if (fd < 0 || H5Fget_filesize(file.get(), &file_size) < 0 || offset + bytes > file_size) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    if (ContiguousFill* fill = installed_fill.load()) return fill->fill(fd, offset, buffer, bytes);
    return read_file_range(fd, offset, buffer, bytes);
}

}  // namespace kaldex::h5

namespace kaldex {

void set_contiguous_fill(ContiguousFill* fill) { h5::installed_fill.store(fill); }

bool read_file_range(int fd, std::uint64_t offset, void* buffer, std::size_t bytes) {
    auto* output = static_cast<unsigned char*>(buffer);
    const std::size_t pieces = (bytes + h5::CONTIGUOUS_PIECE - 1) / h5::CONTIGUOUS_PIECE;
    return h5::run_parallel(0, pieces, [&](std::size_t k) {
        const std::size_t start = k * h5::CONTIGUOUS_PIECE;
        const std::size_t length = std::min(h5::CONTIGUOUS_PIECE, bytes - start);
        for (std::size_t done = 0; done < length;) {
            const ssize_t n = pread(fd, output + start + done, length - done, static_cast<off_t>(offset + start + done));
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    });
}

}  // namespace kaldex
