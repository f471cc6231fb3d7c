/*
 * Opens HDF5 files and datasets for reading and answers questions about links and the objects
 * behind them. A dataset is opened once with default settings, refused if its data lie in other
 * files, and measured; if its chunks outgrow the default cache it is opened again with a larger
 * one. object_kind follows whatever link it is given, so a caller that must stay inside the file
 * asks has_hard_link first.
 */
#include "hdf5/open_file.h"

#include <array>
#include <vector>

#include "common/input_file.h"
#include "common/regular_file.h"
#include "hdf5/quantity_paths.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::h5 {

namespace {

/// Bytes of one chunk of a chunked dataset, 0 for other layouts.
std::size_t chunk_bytes(hid_t dataset) {
    const PropertyList create(H5Dget_create_plist(dataset), "Unable to read a dataset's storage layout");
    if (H5Pget_layout(create.get()) != H5D_CHUNKED) return 0;
    // With no room for dimensions the call just returns the rank, which sizes the array for the
    // second call.
    const int rank = H5Pget_chunk(create.get(), 0, nullptr);
    if (rank <= 0) return 0;
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    if (H5Pget_chunk(create.get(), rank, dims.data()) < 0) raise("Unable to read a dataset's chunk shape");
    const Datatype type(H5Dget_type(dataset), "Unable to read a dataset's type");
    // This is the decoded size, which is what the cache holds: a chunk of 1000 x 500 elements of 8
    // bytes gives 4,000,000.
    std::size_t bytes = H5Tget_size(type.get());
    for (hsize_t d : dims) bytes *= static_cast<std::size_t>(d);
    return bytes;
}

/// The dataset's path from the root without the leading "/", as readers name their datasets.
std::string dataset_path(hid_t dataset) {
    // The first call returns the length without the terminator, so the buffer gets one byte more
    // and is trimmed afterwards. For "/a/b" the length is 4, the buffer 5 and the result "a/b". A
    // dataset without a name gives an empty string.
    const ssize_t length = H5Iget_name(dataset, nullptr, 0);
    if (length <= 0) return "";
    std::string path(static_cast<std::size_t>(length) + 1, '\0');
    H5Iget_name(dataset, path.data(), path.size());
    path.resize(static_cast<std::size_t>(length));
    return without_leading_slashes(path);
}

constexpr std::size_t DEFAULT_CHUNK_CACHE = 1024 * 1024;  // HDF5's own default
// The limit is on one chunk; as the cache gets room for two, it can reach 512 MB.
constexpr std::size_t MAX_CHUNK_CACHE = 256 * 1024 * 1024;

}  // namespace

File open_for_reading(const std::filesystem::path& path) {
    check_path(path);
    // Comes before any open, because opening a named pipe for reading can block until a writer
    // appears.
    detail::require_regular_file(path, "an HDF5 file");
    // Our own open first: a file the system refuses is named with the system's reason, not
    // with HDF5's error stack.
    detail::open_input_file("HDF5", path);
    return File(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), "Unable to open HDF5 file " + path_text(path));
}

void refuse_foreign_storage(hid_t dataset) {
    const PropertyList create(H5Dget_create_plist(dataset), "Unable to read a dataset's storage layout");
    if (H5Pget_layout(create.get()) == H5D_VIRTUAL)
        fail(ErrorKind::Unsupported, "The dataset '" + dataset_path(dataset) +
                                         "' is a virtual dataset whose data lie in other files, which are not read");
    if (H5Pget_external_count(create.get()) > 0) {
        // HDF5 may leave a name that fills the buffer unterminated. The array starts as zeros and
        // is offered one byte short, so the message below always finds an end.
        std::array<char, 4096> file{};
        off_t offset = 0;
        hsize_t size = 0;
        check(H5Pget_external(create.get(), 0, file.size() - 1, file.data(), &offset, &size),
              "Unable to read a dataset's external storage");
        fail(ErrorKind::Unsupported, "The dataset '" + dataset_path(dataset) + "' keeps its data in another file ('" +
                                         file.data() + "'), which is not read");
    }
}

Dataset open_dataset(hid_t location, const std::string& name) {
    const std::string context = "Unable to open dataset '" + name + "'";
    Dataset dataset(H5Dopen2(location, name.c_str(), H5P_DEFAULT), context);
    refuse_foreign_storage(dataset.get());
    const std::size_t bytes = chunk_bytes(dataset.get());
    // Returns here for datasets that are not chunked (0 bytes) and for chunks the default cache
    // already holds.
    if (bytes <= DEFAULT_CHUNK_CACHE || bytes > MAX_CHUNK_CACHE) return dataset;
    // The chunk cache is fixed when a dataset is opened, hence the second open. Chunks of 4 MB get
    // a cache of 8 MB, and the weight 1.0 makes fully read chunks the first to be evicted.
    const PropertyList access(H5Pcreate(H5P_DATASET_ACCESS), context);
    // Room for two chunks; a full read then never evicts a chunk it still needs.
    check(H5Pset_chunk_cache(access.get(), 521, 2 * bytes, 1.0), context);
    return Dataset(H5Dopen2(location, name.c_str(), access.get()), context);
}

bool has_hard_link(hid_t location, const std::string& name) {
    const std::string context = "Unable to look up '" + name + "'";
    // H5Lget_info fails on a missing link, so existence is asked first and absence is an answer,
    // not an error.
    if (!check_tri(H5Lexists(location, name.c_str(), H5P_DEFAULT), context)) return false;
    H5L_info_t info{};
    check(H5Lget_info(location, name.c_str(), &info, H5P_DEFAULT), context);
    return info.type == H5L_TYPE_HARD;
}

H5I_type_t object_kind(hid_t location, const std::string& name) {
    const Object object(H5Oopen(location, name.c_str(), H5P_DEFAULT), "Unable to open '" + name + "'");
    return H5Iget_type(object.get());
}

}  // namespace kaldex::h5
