// Listing the plot channels of a wide table (16 float columns and a timestamp column) against
// reading the file itself: the listing, with its sampling-rate search, should cost a small
// fraction of the read. Two tables: a Parquet file whose timestamp column holds date-times, and
// a CSV file whose timestamp column holds ISO-8601 texts (each of which the rate rule has to
// check). Prints both times and their ratio per table.
//
// usage: listing_bench [rows] [folder]   (default 10,000,000 rows in the temporary folder)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "kaldex/output_file.h"
#include "kaldex/parquet.h"
#include "signals/plot_channels.h"
#include "signals/signal_file.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int CHANNELS = 16;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double sample(std::size_t i, int c) {
    return static_cast<double>((i * (c + 3)) % 1000) * 0.001;
}

void write_parquet(const std::filesystem::path& path, std::size_t rows) {
    kaldex::VectorMap columns;
    std::vector<std::int64_t> stamps(rows);
    for (std::size_t i = 0; i < rows; ++i)
        stamps[i] = 1'700'000'000'000'000'000 + static_cast<std::int64_t>(i) * 1'000'000;
    columns.insert_or_assign("timestamp", kaldex::Array::datetimes(std::move(stamps)));
    for (int c = 0; c < CHANNELS; ++c) {
        std::vector<double> v(rows);
        for (std::size_t i = 0; i < rows; ++i) v[i] = sample(i, c);
        columns.insert_or_assign("ch" + std::to_string(c), kaldex::Array::from_doubles(std::move(v)));
    }
    kaldex::write_parquet_table(path, columns, std::nullopt);
}

/// The same samples as CSV, the timestamps 1 ms apart from 2024-01-01T00:00:00 on.
void write_csv(const std::filesystem::path& path, std::size_t rows) {
    kaldex::OutputFile out(path);
    std::string text = "timestamp";
    for (int c = 0; c < CHANNELS; ++c) text += ",ch" + std::to_string(c);
    text += '\n';
    char field[64];
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t s = i / 1000;  // within January for up to 2.6e9 rows
        std::snprintf(field, sizeof field, "2024-01-%02zuT%02zu:%02zu:%02zu.%03zu", 1 + s / 86400, s / 3600 % 24,
                      s / 60 % 60, s % 60, i % 1000);
        text += field;
        for (int c = 0; c < CHANNELS; ++c) {
            std::snprintf(field, sizeof field, ",%.3f", sample(i, c));
            text += field;
        }
        text += '\n';
        if (text.size() > (1u << 20)) {
            out.write(text.data(), text.size());
            text.clear();
        }
    }
    out.write(text.data(), text.size());
    out.commit();
}

void run(const char* name, const std::filesystem::path& path, std::size_t rows,
         const std::function<void(const std::filesystem::path&, std::size_t)>& write) {
    write(path, rows);
    auto start = Clock::now();
    const tavrel::LoadedSignal loaded = tavrel::read_signal_file(path, {.register_vectors = false});
    const double read_s = seconds_since(start);

    constexpr int repeats = 5;
    std::size_t channels = 0;
    std::optional<double> fs;
    start = Clock::now();
    for (int i = 0; i < repeats; ++i) {
        const auto listed = tavrel::list_plot_channels(loaded);
        channels = listed.size();
        fs = listed.empty() ? std::nullopt : listed.front().fs;
    }
    const double list_s = seconds_since(start) / repeats;

    std::printf("%s: rows %zu, channels %zu, rate %s Hz\n", name, rows, channels,
                fs ? std::to_string(*fs).c_str() : "none");
    std::printf("  read  %.3f s\n  list  %.6f s per listing\n", read_s, list_s);
    std::printf("  ratio listing/read = %.5f\n", list_s / read_s);
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t rows = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    run("parquet, date-time timestamps", folder / "listing_bench.parquet", rows, write_parquet);
    run("csv, ISO text timestamps", folder / "listing_bench.csv", rows, write_csv);
    return 0;
}
