// Fuzzes the classic MAT path (the layout check, matio and the conversion to MAT values): every
// input must give a record or a kaldex::Error. matio reads files, so each input goes through a
// temporary file of this process.
//
// Built by hand (the CMake fuzz targets cover the CSV reader), from the repository root after a
// normal build in build-mat:
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Ikaldex/include -Ikaldex/src \
//     -I/usr/include/hdf5/serial kaldex/fuzz/mat_classic_fuzz.cpp kaldex/src/mat/*.cpp \
//     build-mat/kaldex/libkaldex.a $(pkg-config --libs matio) \
//     -L/usr/lib/x86_64-linux-gnu/hdf5/serial -lhdf5 -lz -o /tmp/mat_classic_fuzz
//   /tmp/mat_classic_fuzz -max_total_time=600 -rss_limit_mb=2048 -max_len=4096 corpus/ \
//     tests/fixtures/mat/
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
