#include "hdf5/parallel_read.h"

#include <algorithm>
#include <atomic>

#include "common/parallel_for.h"
#include "hdf5/direct_read.h"
#include "hdf5/handles.h"
#include "kaldex/file_range.h"

namespace kaldex::h5 {

namespace {

constexpr std::size_t MAX_WORKERS = 16;

/// Runs task(k) for k in [begin, end) through the task runner; false when any task returned
/// false (the tasks not yet started are then skipped). Exceptions reach the caller.
template <class Task>
bool run_parallel(std::size_t begin, std::size_t end, Task task) {
    std::atomic<bool> ok{true};
    detail::parallel_for(
        end - begin,
        [&](std::size_t i) {
            if (ok && !task(begin + i)) ok = false;
        },
        MAX_WORKERS);
    return ok;
}

constexpr std::size_t CONTIGUOUS_PIECE = 8 * 1024 * 1024;
constexpr std::size_t CONTIGUOUS_MINIMUM = 4 * CONTIGUOUS_PIECE;
// Small enough that a run of a few megabytes (a MAT variable) keeps every core reading.
constexpr std::size_t FILE_RANGE_PIECE = 1024 * 1024;

// The reader program's one hook (see kaldex/file_range.h); none in every other program.
std::atomic<ContiguousFill*> installed_fill{nullptr};

}  // namespace

bool read_deflated_chunks(hid_t dataset, hid_t memory_type, void* buffer) {
    // On one core too: the same work as HDF5's filters, without their copies and chunk cache.
    ChunkPlan plan;
    const bool planned = make_chunk_plan(dataset, memory_type, plan);
    H5Eclear2(H5E_DEFAULT);
    return planned && read_planned_chunks(plan, static_cast<unsigned char*>(buffer));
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
    return fill_contiguous(fd, offset, buffer, bytes);
}

}  // namespace kaldex::h5

namespace kaldex {

bool fill_contiguous(int fd, std::uint64_t offset, void* buffer, std::size_t bytes) {
    if (ContiguousFill* fill = h5::installed_fill.load()) return fill->fill(fd, offset, buffer, bytes);
    return read_file_range(fd, offset, buffer, bytes);
}

void set_contiguous_fill(ContiguousFill* fill) {
    h5::installed_fill.store(fill);
}

bool read_file_range(int fd, std::uint64_t offset, void* buffer, std::size_t bytes) {
    auto* output = static_cast<unsigned char*>(buffer);
    const std::size_t piece = h5::FILE_RANGE_PIECE;
    const std::size_t pieces = (bytes + piece - 1) / piece;
    return h5::run_parallel(0, pieces, [&](std::size_t k) {
        const std::size_t start = k * piece;
        const std::size_t length = std::min(piece, bytes - start);
        return h5::pread_exactly(fd, offset + start, output + start, length);
    });
}

}  // namespace kaldex
