#include "hdf5/open_file.h"

#include <system_error>
#include <vector>

#include "common/input_file.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::h5 {

namespace {

/// Bytes of one chunk of a chunked dataset, 0 for other layouts.
std::size_t chunk_bytes(hid_t dataset) {
    const PropertyList create(H5Dget_create_plist(dataset), "Unable to read a dataset's storage layout");
    if (H5Pget_layout(create.get()) != H5D_CHUNKED) return 0;
    const int rank = H5Pget_chunk(create.get(), 0, nullptr);
    if (rank <= 0) return 0;
    std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
    if (H5Pget_chunk(create.get(), rank, dims.data()) < 0) raise("Unable to read a dataset's chunk shape");
    const Datatype type(H5Dget_type(dataset), "Unable to read a dataset's type");
    std::size_t bytes = H5Tget_size(type.get());
    for (hsize_t d : dims) bytes *= static_cast<std::size_t>(d);
    return bytes;
}

constexpr std::size_t DEFAULT_CHUNK_CACHE = 1024 * 1024;  // HDF5's own default
constexpr std::size_t MAX_CHUNK_CACHE = 256 * 1024 * 1024;

}  // namespace

File open_for_reading(const std::filesystem::path& path) {
    check_path(path);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        fail(ErrorKind::InvalidValue, "Expected an HDF5 file, got a directory: " + path_text(path));
    // Our own open first: a file the system refuses is named with the system's reason, not
    // with HDF5's error stack.
    detail::open_input_file("HDF5", path);
    return File(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT),
                "Unable to open HDF5 file " + path_text(path));
}

Dataset open_dataset(hid_t location, const std::string& name) {
    const std::string context = "Unable to open dataset '" + name + "'";
    Dataset dataset(H5Dopen2(location, name.c_str(), H5P_DEFAULT), context);
    const std::size_t bytes = chunk_bytes(dataset.get());
    if (bytes <= DEFAULT_CHUNK_CACHE || bytes > MAX_CHUNK_CACHE) return dataset;
    const PropertyList access(H5Pcreate(H5P_DATASET_ACCESS), context);
    // Room for two chunks; a full read then never evicts a chunk it still needs.
    check(H5Pset_chunk_cache(access.get(), 521, 2 * bytes, 1.0), context);
    return Dataset(H5Dopen2(location, name.c_str(), access.get()), context);
}

bool has_hard_link(hid_t location, const std::string& name) {
    const std::string context = "Unable to look up '" + name + "'";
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
