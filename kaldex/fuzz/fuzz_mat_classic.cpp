// Fuzzes the classic MAT path (the layout check, matio and the conversion to MAT values): every
// input must give a record or a kaldex::Error. matio reads files, so each input goes through a
// temporary file of this process.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "kaldex/errors.h"
#include "kaldex/mat.h"

namespace {

const std::filesystem::path& scratch_file() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mat_classic_fuzz_" + std::to_string(getpid()) + ".mat");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // HDF5 inputs would leave the classic path; the v7.3 decoder rests on the HDF5 library.
    if (size >= 8 && data[0] == 0x89 && data[1] == 'H') return 0;
    {
        std::ofstream out(scratch_file(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const kaldex::MatFile file = kaldex::read_mat_file(scratch_file(), false);
        (void)file.scalar_parameters();
    } catch (const kaldex::Error&) {
    }
    return 0;
}
