// Reads each MAT file given on the command line once with read_mat_file in this process and
// prints its wall time: a target for profilers. The user's route, through the reader process,
// is what run_mat_bench.py times (`kaldex channels FILE`, a fresh process per run).
#include <chrono>
#include <cstdio>
#include <exception>

#include "kaldex/mat.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mat_bench FILE...\n");
        return 2;
    }
    try {
        for (int i = 1; i < argc; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const kaldex::MatFile file = kaldex::read_mat_file(argv[i], false);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf("%s seconds=%.4f variables=%zu\n", argv[i], took.count(), file.n_variables());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mat_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
