// Sampling rates found in files written by independent tools (see tests/fixtures/rates).
#include <gtest/gtest.h>

#include <map>

#include "kaldex/errors.h"
#include "signals/plot_channels.h"
#include "signals/signal_file.h"

namespace tavrel {
namespace {

// The trailing slash matters: file names are joined to this by plain string concatenation.
const std::string FIXTURES = std::string(TAVREL_FIXTURES_DIR) + "/rates/";

/// Channel name to rate (0 for none) of one fixture file.
std::map<std::string, double> rates_of(const std::string& file, std::optional<double> fs = std::nullopt) {
    std::map<std::string, double> out;
    try {
        // Reading with register_vectors off leaves the global data vector store untouched, so one
        // case cannot affect the next.
        const LoadedSignal loaded = read_signal_file(FIXTURES + file, {.fs = fs, .register_vectors = false});
        // A channel without a rate is kept with 0, so the caller can tell it from a channel that
        // is absent from the file.
        for (const PlotChannel& c : list_plot_channels(loaded)) out[c.name] = c.fs.value_or(0.0);
    } catch (const kaldex::Error& e) {
        // The empty map stands for a reader left out of the build; any other error goes on to the
        // test and fails it.
        if (e.kind() == kaldex::ErrorKind::Unsupported) return {};  // that reader is not built
        throw;
    }
    return out;
}

TEST(RateFixtures, EveryFileKind) {
    const struct {
        const char* file;
        const char* channel;
        double rate;       // 0: no rate
        double tolerance;  // relative
    } cases[] = {
        {"rates.h5", "sensors/accel", 500, 0}, {"rates.h5", "top", 2000, 0},    {"stamps.h5", "logger/v", 250, 1e-4},
        {"epoch_ms.csv", "v", 100, 1e-3},      {"epoch_s.csv", "v", 100, 1e-3}, {"serial_days.csv", "v", 1, 1e-3},
        {"iso_texts.csv", "v", 500, 0},        {"constant_fs.csv", "v", 0, 0},  {"rates.parquet", "v", 1000, 0},
        {"rates.mat", "x", 1000, 0},           {"rates.mat", "rec.a", 500, 0},
    };
    for (const auto& c : cases) {
        const auto rates = rates_of(c.file);
        // A reader left out of the build is reported as a failure, and the loop goes on so that
        // the remaining kinds are still checked.
        if (rates.empty()) {
            ADD_FAILURE() << c.file << ": its reader is not available";
            continue;
        }
        // This has to stop the test, because at() below would throw for a missing channel.
        ASSERT_TRUE(rates.count(c.channel)) << c.file << " " << c.channel;
        const double got = rates.at(c.channel);
        // A zero rate is compared directly since the relative check divides by it. The 1e-12 added
        // below gives the cases with tolerance 0 room for rounding: at 500 Hz that is 5e-10 Hz.
        if (c.rate == 0)
            EXPECT_EQ(got, 0.0) << c.file;
        else
            EXPECT_NEAR(got / c.rate, 1.0, c.tolerance + 1e-12) << c.file << " " << c.channel << " " << got;
    }
    EXPECT_EQ(rates_of("ramp.sig", 250.0).at("signal"), 250.0);
}

}  // namespace
}  // namespace tavrel
