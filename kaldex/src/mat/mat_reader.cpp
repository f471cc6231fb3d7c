/*
 * Reads a MAT file from a path: the path is checked, the signature test picks the decoder, and the
 * record goes into the store on request.
 */
#include <algorithm>
#include <cctype>

#include "common/memory_guard.h"
#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"
#include "mat/classic_reader.h"
#include "mat/mat_family.h"
#include "mat/v73_reader.h"

namespace kaldex {

namespace {

void check_mat_path(const std::filesystem::path& path) {
    check_path(path);
    if (!std::filesystem::is_regular_file(path)) fail(ErrorKind::InvalidValue, "Not a file: " + path_text(path));
    std::string ext = path.extension().string();
    // Going through unsigned char keeps bytes above 0x7F from reaching tolower as negative values,
    // for which it is undefined.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".mat") fail(ErrorKind::InvalidValue, "Expected a .mat file, got: " + path_text(path));
}

}  // namespace

MatFile read_mat_file(const std::filesystem::path& path, bool register_vectors,
                      const std::optional<std::string>& store_key) try {
    check_mat_path(path);
    MatFile file = mat::has_hdf5_signature(path) ? mat::load_v73(path) : mat::load_classic(path);
    // Registration follows the load, so a file that fails to decode leaves no entry behind.
    if (register_vectors) register_entry(store_key_for(path, store_key), store_entry(file));
    return file;
} catch (...) {
    detail::rethrow_read_failure(path);
}

}  // namespace kaldex
