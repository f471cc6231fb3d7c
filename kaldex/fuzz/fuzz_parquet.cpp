// libFuzzer harness: any byte string read as a Parquet file must end in a table or a
// kaldex::Error, within the fuzzer's memory and time limits.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kaldex/errors.h"
#include "kaldex/parquet.h"

namespace {

const std::filesystem::path& input_path() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kaldex-fuzz-" + std::to_string(getpid()) + ".parquet");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(input_path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        kaldex::read_parquet_file(input_path(), std::nullopt, std::nullopt, false);
    } catch (const kaldex::Error&) {}
    return 0;
}
