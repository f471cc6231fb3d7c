/*
 * Plans and carries out reading a chunked vector past HDF5, with positional reads and decoding on
 * several threads. make_chunk_plan checks layout, type, filters and shape in turn, then
 * locate_chunks records where each chunk's bytes lie as absolute file offsets. read_planned_chunks
 * uses only that plan, so its threads make no HDF5 calls of their own here. A dataset that does
 * not fit gives false, while a property list, type or dataspace that cannot be opened raises an
 * error.
 */
#include "hdf5/direct_read.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#include "common/parallel_for.h"
#include "hdf5/handles.h"

namespace kaldex::h5 {

namespace {

constexpr std::size_t MAX_WORKERS = 16;
// One each of shuffle, deflate and checksum, the longest pipeline that read_pipeline accepts.
constexpr int MAX_FILTERS = 3;
// Larger chunks are left to HDF5: each thread holds one stored and one decoded chunk at a time.
constexpr std::size_t MAX_CHUNK_BYTES = std::size_t{64} << 20;

/// The pipeline's filters, if decode_chunk knows each of them exactly as declared.
bool read_pipeline(hid_t properties, ChunkPipeline& pipeline) {
    // A negative count, HDF5's sign of failure, is refused by the same test as an empty pipeline.
    const int n = H5Pget_nfilters(properties);
    if (n < 1 || n > MAX_FILTERS) return false;
    for (int i = 0; i < n; ++i) {
        unsigned flags = 0;
        std::array<unsigned, 8> values{};
        // Goes in as the room in values and comes back as the number of values the filter has, so
        // it must be set again for each filter.
        std::size_t count = values.size();
        const H5Z_filter_t id =
            H5Pget_filter2(properties, static_cast<unsigned>(i), &flags, &count, values.data(), 0, nullptr, nullptr);
        // Shuffle is accepted only if its own element size equals the type's, because decoding
        // regroups bytes by pipeline.element_size. An unknown filter refuses the whole dataset.
        if (id == H5Z_FILTER_DEFLATE)
            pipeline.filters.push_back(ChunkFilter::Deflate);
        else if (id == H5Z_FILTER_FLETCHER32)
            pipeline.filters.push_back(ChunkFilter::Checksum);
        else if (id == H5Z_FILTER_SHUFFLE && count >= 1 && values[0] == pipeline.element_size)
            pipeline.filters.push_back(ChunkFilter::Shuffle);
        else
            return false;
    }
    // Accepted orders are deflate alone, shuffle then deflate, and either of these followed by the
    // checksum. Deflate then shuffle is refused, as is a filter given twice.
    const auto& f = pipeline.filters;
    const auto count_of = [&](ChunkFilter filter) { return std::count(f.begin(), f.end(), filter); };
    const bool shuffle_first = count_of(ChunkFilter::Shuffle) == 0 ||
                               (count_of(ChunkFilter::Shuffle) == 1 && f.front() == ChunkFilter::Shuffle);
    const bool checksum_last = count_of(ChunkFilter::Checksum) == 0 ||
                               (count_of(ChunkFilter::Checksum) == 1 && f.back() == ChunkFilter::Checksum);
    return count_of(ChunkFilter::Deflate) == 1 && shuffle_first && checksum_last;
}

/// The one axis longer than 1 and its chunk length, if the chunks cut the vector along it only.
bool vector_axis(hid_t dataset, hid_t properties, std::vector<hsize_t>& dims, std::size_t& axis, hsize_t& chunk) {
    const Dataspace space(H5Dget_space(dataset), "Unable to read a dataset's shape");
    const int rank = H5Sget_simple_extent_ndims(space.get());
    if (rank < 1 || rank > H5S_MAX_RANK) return false;
    dims.assign(static_cast<std::size_t>(rank), 0);
    std::vector<hsize_t> chunks(dims.size(), 0);
    if (H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr) != rank ||
        H5Pget_chunk(properties, rank, chunks.data()) != rank)
        return false;
    const auto longer = [](hsize_t d) { return d > 1; };
    // Lengths {1, 5000} pass with axis 1. {3, 4} has two long axes and {1, 1} has none, so both
    // are left to HDF5.
    if (std::count_if(dims.begin(), dims.end(), longer) != 1) return false;
    axis = static_cast<std::size_t>(std::find_if(dims.begin(), dims.end(), longer) - dims.begin());
    // A chunk longer than 1 on another axis would hold places outside the dataset between or after
    // the vector's elements, and chunk k would no longer be one plain run of them.
    for (std::size_t a = 0; a < dims.size(); ++a)
        if (a != axis && chunks[a] != 1) return false;
    chunk = chunks[axis];
    hsize_t allocated = 0;
    // Rounds up: 10 elements in chunks of 4 need (10 + 3) / 4 = 3 chunks. Fewer allocated means
    // that some were never written and would need fill values, which this path does not supply.
    return chunk > 0 && H5Dget_num_chunks(dataset, space.get(), &allocated) >= 0 &&
           allocated == (dims[axis] + chunk - 1) / chunk;
}

/// Where HDF5's chunk addresses start in the file. HDF5 1.10 counts them from its base address,
/// after the user block that every MAT v7.3 file has, where later releases count from the start
/// of the file; the first chunk, read through HDF5 as well, tells which.
bool find_base(hid_t dataset, const hsize_t* first_offset, const StoredChunk& first, int fd, hsize_t user_block,
               std::uint64_t& base) {
    // The size comes from the file, but locate_chunks has already held it to most_stored_bytes, so
    // these buffers stay bounded.
    std::vector<unsigned char> through_hdf5(first.size), direct(first.size);
    std::uint32_t skipped = 0;
    if (H5Dread_chunk(dataset, H5P_DEFAULT, first_offset, &skipped, through_hdf5.data()) < 0 ||
        skipped != first.skipped)
        return false;
    for (const std::uint64_t candidate : {std::uint64_t{0}, std::uint64_t{user_block}}) {
        // The first comparison keeps the sum from wrapping around. A failed read only rules out
        // this candidate, since a wrong base may point past the end of the file.
        if (first.address <= std::numeric_limits<std::uint64_t>::max() - candidate &&
            pread_exactly(fd, first.address + candidate, direct.data(), direct.size()) && direct == through_hdf5) {
            base = candidate;
            return true;
        }
        // Without a user block both candidates are 0, so a second try would repeat the first.
        if (user_block == 0) break;
    }
    return false;
}

bool user_block_size(hid_t file, hsize_t& size) {
    const PropertyList creation(H5Fget_create_plist(file), "Unable to read file creation properties");
    return H5Pget_userblock(creation.get(), &size) >= 0;
}

/// Finds every chunk in the file; false when one is missing, of a size deflate cannot produce, or
/// not inside the file.
bool locate_chunks(hid_t dataset, std::vector<hsize_t> offset, std::size_t axis, hsize_t chunk, ChunkPlan& plan) {
    // H5Iget_file_id returns a new reference, which this handle closes on return. The descriptor
    // taken from it belongs to HDF5, so the plan must not close it and can be used only while the
    // file stays open.
    const File file(H5Iget_file_id(dataset), "Unable to find a dataset's file");
    hsize_t file_size = 0, user_block = 0;
    plan.fd = posix_descriptor(file.get());
    if (plan.fd < 0 || H5Fget_filesize(file.get(), &file_size) < 0 || !user_block_size(file.get(), user_block))
        return false;
    // Uses elements and chunk_elements, which make_chunk_plan must therefore set before calling.
    const std::size_t count = (plan.elements + plan.pipeline.chunk_elements - 1) / plan.pipeline.chunk_elements;
    plan.chunks.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The other axes stay at 0, so with chunks of 4 the third one is looked up at element 8.
        offset[axis] = static_cast<hsize_t>(k) * chunk;
        unsigned mask = 0;
        haddr_t address = HADDR_UNDEF;
        hsize_t size = 0;
        if (H5Dget_chunk_info_by_coord(dataset, offset.data(), &mask, &address, &size) < 0 || address == HADDR_UNDEF ||
            size == 0 || size > plan.pipeline.most_stored_bytes())
            return false;
        plan.chunks[k] = {static_cast<std::uint64_t>(address), static_cast<std::size_t>(size), mask};
    }
    // Back to the first chunk, because find_base reads the chunk at this offset through HDF5 and
    // compares it with plan.chunks.front().
    offset[axis] = 0;
    std::uint64_t base = 0;
    if (!find_base(dataset, offset.data(), plan.chunks.front(), plan.fd, user_block, base)) return false;
    if (base > file_size) return false;
    for (StoredChunk& c : plan.chunks) {
        // Written as subtractions so that no sum can overflow. With a file of 1000 bytes and a
        // base of 512, a chunk at address 400 may have at most 88 bytes. The address test must
        // come first, or the second subtraction could wrap.
        if (c.address > file_size - base || c.size > file_size - base - c.address) return false;
        c.address += base;
    }
    return true;
}

}  // namespace

// Variable-length data and references are stored as pointers to data kept elsewhere, so a compound
// with one at any depth is refused. Comparing with 0 also refuses when the detection itself fails.
bool plain_numbers(hid_t type) {
    const H5T_class_t cls = H5Tget_class(type);
    if (cls == H5T_INTEGER || cls == H5T_FLOAT) return true;
    return cls == H5T_COMPOUND && H5Tdetect_class(type, H5T_VLEN) == 0 && H5Tdetect_class(type, H5T_STRING) == 0 &&
           H5Tdetect_class(type, H5T_REFERENCE) == 0;
}

int posix_descriptor(hid_t file) {
    const PropertyList access(H5Fget_access_plist(file), "Unable to read file access properties");
    // Only for this driver is the handle known to point to an int descriptor; the cast below
    // depends on it.
    if (H5Pget_driver(access.get()) != H5FD_SEC2) return -1;
    void* handle = nullptr;
    if (H5Fget_vfd_handle(file, access.get(), &handle) < 0 || !handle) return -1;
    return *static_cast<int*>(handle);
}

// pread may return fewer bytes than asked, hence the loop. It takes its own offset and leaves the
// descriptor's position alone, so threads can share one descriptor.
bool pread_exactly(int fd, std::uint64_t offset, unsigned char* out, std::size_t bytes) {
    for (std::size_t done = 0; done < bytes;) {
        const ssize_t n = pread(fd, out + done, bytes - done, static_cast<off_t>(offset + done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The plan must come in fresh, since read_pipeline appends to its filters, and after false it may
// be partly filled and is not to be used.
bool make_chunk_plan(hid_t dataset, hid_t memory_type, ChunkPlan& plan) {
    const PropertyList properties(H5Dget_create_plist(dataset), "Unable to read a dataset's storage layout");
    if (H5Pget_layout(properties.get()) != H5D_CHUNKED) return false;
    const Datatype stored(H5Dget_type(dataset), "Unable to read a dataset's type");
    // Decoded bytes go to output without conversion, so the stored type must equal the memory
    // type, byte order included. A negative answer, an error, counts as unequal.
    if (H5Tequal(stored.get(), memory_type) <= 0 || !plain_numbers(stored.get())) return false;
    // Set before read_pipeline, which compares the shuffle filter's element size with it.
    plan.pipeline.element_size = H5Tget_size(stored.get());
    if (plan.pipeline.element_size == 0 || !read_pipeline(properties.get(), plan.pipeline)) return false;
    std::vector<hsize_t> dims;
    std::size_t axis = 0;
    hsize_t chunk = 0;
    if (!vector_axis(dataset, properties.get(), dims, axis, chunk)) return false;
    // Two chunks at least, so one chunk is smaller than the vector, whose size the caller has
    // checked against memory before allocating output.
    if (dims[axis] > std::numeric_limits<std::size_t>::max() / plan.pipeline.element_size || chunk >= dims[axis] ||
        chunk > MAX_CHUNK_BYTES / plan.pipeline.element_size)
        return false;
    plan.elements = static_cast<std::size_t>(dims[axis]);
    plan.pipeline.chunk_elements = static_cast<std::size_t>(chunk);
    return locate_chunks(dataset, std::vector<hsize_t>(dims.size(), 0), axis, chunk, plan);
}

bool read_planned_chunks(const ChunkPlan& plan, unsigned char* output) {
    // A few runs of neighbouring chunks per thread; each run keeps its buffers for all its chunks.
    const std::size_t workers = std::min(detail::worker_count(), MAX_WORKERS);
    const std::size_t runs = std::min(plan.chunks.size(), 4 * workers);
    // With 100 chunks and 8 workers there are 32 runs of (100 + 31) / 32 = 4 chunks. Run 24 takes
    // the last four, and runs 25 to 31 start at or past the end and do nothing.
    const std::size_t per_run = (plan.chunks.size() + runs - 1) / runs;
    const std::size_t chunk_elements = plan.pipeline.chunk_elements;
    std::atomic<bool> ok{true};
    detail::parallel_for(
        runs,
        [&](std::size_t r) {
            std::vector<unsigned char> raw;
            ChunkWorkspace work;
            const std::size_t end = std::min(plan.chunks.size(), (r + 1) * per_run);
            // One failure in any run stops the others before their next chunk.
            for (std::size_t k = r * per_run; k < end && ok; ++k) {
                const StoredChunk& c = plan.chunks[k];
                const std::size_t first = k * chunk_elements;
                raw.resize(c.size);
                // The last chunk may reach past the vector: with 10 elements in chunks of 4, chunk
                // 2 starts at element 8 and keeps 2. Each chunk writes its own range of output, so
                // the threads need no lock.
                if (!pread_exactly(plan.fd, c.address, raw.data(), c.size) ||
                    !decode_chunk(plan.pipeline, raw, c.skipped, std::min(chunk_elements, plan.elements - first),
                                  output + first * plan.pipeline.element_size, work))
                    ok = false;
            }
        },
        MAX_WORKERS);
    return ok;
}

}  // namespace kaldex::h5
