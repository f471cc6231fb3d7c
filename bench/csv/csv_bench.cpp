// Reads each CSV file given on the command line with read_csv_file and prints, one line per
// file, the best wall time of a few reads, the row count, the bytes of the decoded columns and
// the process's peak resident memory, for profiling the read alone (run_csv_bench.py times whole processes).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "kaldex/csv.h"

namespace {

/// Bytes the vectors of a record hold: fixed-width samples, or texts with their offsets.
std::size_t column_bytes(const kaldex::CsvDataFile& f) {
    std::size_t bytes = 0;
    for (const auto& [name, a] : f.variables) {
        if (!kaldex::is_generic(a.dtype())) {
            bytes += a.size() * kaldex::item_size(a.dtype());
            continue;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            std::string_view t;
            bytes += 9 + (a.text_at(i, t) ? t.size() : 0);  // offset and validity byte per entry
        }
    }
    return bytes;
}

double peak_rss_mb() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: csv_bench [--repeat N] FILE...\n");
        return 2;
    }
    int repeat = 3;
    int first = 1;
    if (std::string(argv[1]) == "--repeat" && argc > 3) {
        repeat = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    try {
        for (int k = first; k < argc; ++k) {
            double best = 1e300;
            std::size_t rows = 0;
            std::size_t bytes = 0;
            for (int r = 0; r < repeat; ++r) {
                const auto start = std::chrono::steady_clock::now();
                const kaldex::CsvDataFile f = kaldex::read_csv_file(argv[k], {}, std::nullopt, false);
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                best = std::min(best, took.count());
                rows = f.n_samples();
                bytes = column_bytes(f);
            }
            std::printf("file=%s seconds=%.4f rows=%zu column_mb=%.1f peak_rss_mb=%.1f\n", argv[k], best, rows,
                        static_cast<double>(bytes) / 1048576.0, peak_rss_mb());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "csv_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
