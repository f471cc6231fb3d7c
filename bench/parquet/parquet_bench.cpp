// Reads Parquet files fully into memory with read_parquet_file and prints the best time and the
// process's peak resident memory; for profiling the read alone (run_parquet_bench.py times whole processes).
// Usage: parquet_bench FILE [repeat]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "kaldex/errors.h"
#include "kaldex/parquet.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: parquet_bench FILE [repeat]\n");
        return 2;
    }
    const int repeat = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    try {
        double best = 1e300;
        std::size_t rows = 0;
        for (int r = 0; r < repeat; ++r) {
            const auto start = std::chrono::steady_clock::now();
            const kaldex::ParquetDataFile table = kaldex::read_parquet_file(argv[1], std::nullopt, std::nullopt, false);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            rows = table.n_samples();
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("ours rows=%zu best_s=%.4f peak_mb=%.1f\n", rows, best,
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
    } catch (const kaldex::Error& e) {
        std::fprintf(stderr, "parquet_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
