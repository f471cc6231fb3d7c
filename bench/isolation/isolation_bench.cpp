// isolation_bench write DIR N V: writes DIR/wide.h5, a table-layout file of V float64 variables
// of N samples each (uncompressed), with write_parquet_to_hdf5.
// isolation_bench here FILE | child FILE: opens FILE once as the signal buffer does, in this
// process or through the reader process, and prints "{mode} seconds={s} samples={n}".
// run_isolation_bench.py runs both in fresh processes, alternating, and prints the ratio.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "kaldex/convert.h"
#include "signals/signal_file.h"

namespace {

int write_file(const std::filesystem::path& dir, std::size_t n, int variables) {
    std::filesystem::create_directories(dir);
    kaldex::ParquetDataFile t;
    t.path = dir / "wide.parquet";
    for (int v = 0; v < variables; ++v) {
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.001 * static_cast<double>(i) * (v + 1));
        const std::string name = "signal_" + std::to_string(v);
        t.variables.insert_or_assign(name, kaldex::Array::from_doubles(std::move(x)));
        t.variable_names.push_back(name);
    }
    kaldex::write_parquet_to_hdf5(t, dir / "wide.h5", kaldex::Hdf5Compression::none());
    return 0;
}

/// The samples of every variable, so that each mode's result is checked to be whole.
std::size_t samples_of(const tavrel::SignalRecord& record) {
    std::size_t n = 0;
    for (const auto& [name, vector] : std::get<kaldex::ParquetDataFile>(record).variables) n += vector.size();
    return n;
}

int open_file(const std::string& mode, const std::filesystem::path& path) {
    const auto start = std::chrono::steady_clock::now();
    tavrel::LoadedSignal loaded;
    if (mode == "here") {
        loaded = {path, "hdf5", tavrel::read_hdf5_family_here(path), ""};
        loaded.summary = tavrel::summarize_loaded(loaded.data);
    } else {
        loaded = tavrel::read_signal_file(path, {.register_vectors = false});
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%s seconds=%.6f samples=%zu\n", mode.c_str(), took.count(), samples_of(loaded.data));
    return 0;
}

}  // namespace

int main(int argc, char** argv) try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 5) return write_file(argv[2], std::stoul(argv[3]), std::stoi(argv[4]));
    if ((mode == "here" || mode == "child") && argc == 3) return open_file(mode, argv[2]);
    std::fprintf(stderr, "usage: isolation_bench write DIR N V | here FILE | child FILE\n");
    return 2;
} catch (const std::exception& e) {
    std::fprintf(stderr, "isolation_bench: %s\n", e.what());
    return 1;
}
