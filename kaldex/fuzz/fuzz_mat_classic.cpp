// Fuzzes the classic MAT path (the layout check, our numeric decoder, matio and the conversion to
// MAT values): every input must give a record or a kaldex::Error. matio reads files, so each
// input goes through a temporary file of this process.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kaldex/errors.h"
#include "kaldex/mat.h"
#include "mat/mat_family.h"

namespace {

const std::filesystem::path& scratch_file() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mat_classic_fuzz_" + std::to_string(getpid()) + ".mat");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        // HDF5 inputs (v7.3 files, by the reader's own test) would leave the classic path for
        // the HDF5 library.
        if (kaldex::mat::has_hdf5_signature(scratch_file())) return 0;
        const kaldex::MatFile file = kaldex::read_mat_file(scratch_file(), false);
        (void)file.scalar_parameters();
    } catch (const kaldex::Error&) {}
    return 0;
}
