// Listing the plot channels of a wide table (16 float columns and a date-time timestamp column)
// against reading the file itself: the listing, with its sampling-rate search, should cost a
// small fraction of the read. Prints both times and their ratio.
//
// usage: listing_bench [rows] [folder]   (default 10,000,000 rows in the temporary folder)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "signals/plot_channels.h"
#include "signals/signal_file.h"
#include "kaldex/parquet.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::filesystem::path write_table(const std::filesystem::path& path, std::size_t rows) {
    kaldex::VectorMap columns;
    std::vector<std::int64_t> stamps(rows);
    for (std::size_t i = 0; i < rows; ++i) stamps[i] = 1'700'000'000'000'000'000 + static_cast<std::int64_t>(i) * 1'000'000;
    columns.insert_or_assign("timestamp", kaldex::Array::datetimes(std::move(stamps)));
    for (int c = 0; c < 16; ++c) {
        std::vector<double> v(rows);
        for (std::size_t i = 0; i < rows; ++i) v[i] = static_cast<double>((i * (c + 3)) % 1000) * 0.001;
        columns.insert_or_assign("ch" + std::to_string(c), kaldex::Array::from_doubles(std::move(v)));
    }
    kaldex::write_parquet_table(path, columns, std::nullopt);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const auto path = write_table(folder / "listing_bench.parquet", rows);

    auto start = Clock::now();
    const tavrel::LoadedSignal loaded = tavrel::read_signal_file(path, {.register_vectors = false});
    const double read_s = seconds_since(start);

    constexpr int repeats = 5;
    std::size_t channels = 0;
    start = Clock::now();
    for (int i = 0; i < repeats; ++i) channels = tavrel::list_plot_channels(loaded).size();
    const double list_s = seconds_since(start) / repeats;

    std::printf("rows %zu, channels %zu\n", rows, channels);
    std::printf("read  %.3f s\nlist  %.6f s per listing\n", read_s, list_s);
    std::printf("ratio listing/read = %.5f\n", list_s / read_s);
    std::filesystem::remove(path);
    return 0;
}
