// Reads each MAT file given on the command line with read_mat_file a few times and prints one
// line per file with the best wall time; run_mat_bench.py compares it with scipy and h5py.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "kaldex/mat.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mat_bench REPEATS FILE...\n");
        return 2;
    }
    const int repeats = std::max(1, std::atoi(argv[1]));
    try {
        for (int i = 2; i < argc; ++i) {
            double best = 1e300;
            std::size_t n_variables = 0;
            for (int r = 0; r < repeats; ++r) {
                const auto start = std::chrono::steady_clock::now();
                const kaldex::MatFile file = kaldex::read_mat_file(argv[i], false);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                n_variables = file.n_variables();
            }
            std::printf("seconds=%.4f variables=%zu\n", best, n_variables);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mat_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
