/*
 * Tells HDF5-based MAT files from the rest by comparing eight bytes at each offset where the
 * signature may stand, so even a huge file costs a few short reads.
 */
#include "mat/mat_family.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "common/input_file.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::mat {

namespace {
constexpr std::array<unsigned char, 8> HDF5_SIGNATURE = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
}

bool has_hdf5_signature(const std::filesystem::path& path) {
    std::ifstream in = detail::open_input_stream("MAT", path);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    // The bound keeps each read inside the file: one of 600 bytes is probed at 0 and 512, and one
    // under eight bytes gives false without a probe.
    for (std::uint64_t offset = 0; offset + HDF5_SIGNATURE.size() <= size; offset = offset ? offset * 2 : 512) {
        std::array<unsigned char, 8> bytes{};
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
        if (!in) fail(ErrorKind::IO, "Cannot read MAT file " + path_text(path));
        if (bytes == HDF5_SIGNATURE) return true;
    }
    return false;
}

}  // namespace kaldex::mat
