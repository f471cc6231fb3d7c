// hdf5_bench write DIR N: writes DIR/plain.h5 (uncompressed) and DIR/deflate.h5 (gzip 4), each
// a table-layout file of 4 float64 variables of N samples, with write_parquet_to_hdf5.
// hdf5_bench read [--repeat R] FILE...: reads each file with read_hdf5_file and prints one line
// per file: "{file} best_s={seconds} samples={n}". run_hdf5_bench.py compares with h5py.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "kaldex/convert.h"
#include "kaldex/hdf5.h"

namespace {

/// Smooth signals with some noise, so deflate has realistic work to do.
kaldex::ParquetDataFile bench_table(const std::filesystem::path& path, std::size_t n) {
    kaldex::ParquetDataFile t;
    t.path = path;
    std::uint64_t state = 12345;
    for (int v = 0; v < 4; ++v) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            const double noise = static_cast<double>(state >> 40) / static_cast<double>(1ULL << 24) - 0.5;
            x[i] = std::sin(0.001 * static_cast<double>(i) * (v + 1)) + 0.01 * noise;
        }
        const std::string name = "signal_" + std::to_string(v);
        t.variables.insert_or_assign(name, kaldex::Array::from_doubles(std::move(x)));
        t.variable_names.push_back(name);
    }
    return t;
}

int write_files(const std::filesystem::path& dir, std::size_t n) {
    std::filesystem::create_directories(dir);
    const kaldex::ParquetDataFile t = bench_table(dir / "bench.parquet", n);
    kaldex::write_parquet_to_hdf5(t, dir / "plain.h5", kaldex::Hdf5Compression::none());
    kaldex::write_parquet_to_hdf5(t, dir / "deflate.h5", {"gzip", 4});
    return 0;
}

int read_files(int argc, char** argv) {
    int repeat = 5;
    int first = 2;
    if (argc > 3 && std::string(argv[2]) == "--repeat") {
        repeat = std::max(1, std::atoi(argv[3]));
        first = 4;
    }
    for (int k = first; k < argc; ++k) {
        double best = 1e300;
        std::size_t samples = 0;
        for (int r = 0; r < repeat; ++r) {
            const auto start = std::chrono::steady_clock::now();
            const kaldex::ParquetDataFile f = kaldex::read_hdf5_file(argv[k], std::nullopt, std::nullopt, false);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            best = std::min(best, took.count());
            samples = 0;
            for (const auto& entry : f.variables) samples += entry.second.size();
        }
        std::printf("%s best_s=%.6f samples=%zu\n", argv[k], best, samples);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "write")
            return write_files(argv[2], static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10)));
        if (argc >= 3 && std::string(argv[1]) == "read") return read_files(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hdf5_bench: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: hdf5_bench write DIR N | hdf5_bench read [--repeat R] FILE...\n");
    return 2;
}
