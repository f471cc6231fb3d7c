// Listing the channels of files whose objects repeat themselves or whose tables are very wide:
// the work must follow the size of the record, not the number of paths through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "signals/plot_channels.h"
#include "signals/signal_file.h"

namespace tavrel {
namespace {

using kaldex::Array;
using kaldex::Struct;
using kaldex::Value;
using Names = std::vector<std::string>;

const std::string MAT_FIXTURES = std::string(TAVREL_FIXTURES_DIR) + "/mat/";
// The text the v7.3 reader puts where it stops descending.
const Value DEPTH_MARKER("<max recursion depth>");

Array ramp(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i);
    return Array::from_doubles(std::move(v));
}

Names names_of(const std::vector<NamedVector>& pairs) {
    Names out;
    for (const auto& p : pairs) out.push_back(p.name);
    return out;
}

Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

/// "{stem}{step}{step}…{leaf}" with 0 … count−1 steps.
Names repeated_paths(const std::string& stem, const std::string& step, const std::string& leaf, int count) {
    Names out;
    std::string middle;
    for (int k = 0; k < count; ++k, middle += step) out.push_back(stem + middle + leaf);
    return out;
}

// What the v7.3 reader makes of an object that holds itself twice: one shared value per depth,
// each holding the next twice, down to the depth marker. Walked once per path this is 2^levels.
TEST(ChannelWalk, EntersEachSharedValueOnce) {
    constexpr int LEVELS = 12;
    const struct {
        const char* label;
        std::function<Value(const Value& next)> level;
        Names expected;
    } cases[] = {
        {"struct",
         [](const Value& next) {
             return Value(Struct{{"x", Value(ramp(3))}, {"a", next}, {"b", next}});
         },
         repeated_paths("s", ".a", ".x", LEVELS)},
        {"cell list",
         [](const Value& next) {
             return Value(kaldex::List{next, next, Value(ramp(3))});
         },
         repeated_paths("s", "[0]", "[2]", LEVELS)},
    };
    for (const auto& c : cases) {
        Value value = DEPTH_MARKER;
        for (int depth = 0; depth < LEVELS; ++depth) value = c.level(value);
        const Names listed = names_of(collect("s", value));
        ASSERT_EQ(listed.size(), c.expected.size()) << c.label;
        EXPECT_EQ(sorted(listed), sorted(c.expected)) << c.label;
    }
}

// Files written by h5py: a cell that holds itself twice, a ring of three cells each holding the
// next twice and a waveform, and structs holding themselves by two hard and two soft links. The
// reader stops at depth 32, so each waveform is found at 32 depths and once at each; soft links
// are not followed, so that struct is its waveform alone.
TEST(ChannelWalk, LinkedV73ObjectsEndAtTheReadersDepthMarker) {
    EXPECT_TRUE(
        list_plot_channels(read_signal_file(MAT_FIXTURES + "cycle_v73.mat", {.register_vectors = false})).empty());

    const LoadedSignal linked = read_signal_file(MAT_FIXTURES + "links_v73.mat", {.register_vectors = false});
    const std::vector<PlotChannel> channels = list_plot_channels(linked);
    const struct {
        const char* variable;
        Names names;
        std::size_t samples;
    } cases[] = {
        {"hard", repeated_paths("hard", ".a", ".x", 32), 3},
        {"ring", repeated_paths("ring", "[0]", "[2]", 32), 5},
        {"soft", {"soft.x"}, 4},
    };
    std::size_t found = 0;
    for (const auto& c : cases) {
        Names listed;
        for (const PlotChannel& ch : channels) {
            if (ch.name.rfind(c.variable, 0) != 0) continue;
            listed.push_back(ch.name);
            EXPECT_EQ(ch.n_samples, c.samples) << ch.name;
        }
        ASSERT_EQ(listed.size(), c.names.size()) << c.variable;
        EXPECT_EQ(sorted(listed), sorted(c.names)) << c.variable;
        found += listed.size();
    }
    EXPECT_EQ(found, channels.size());
}

// Every channel of a wide record, its rate found in a timestamp vector listed last: the rate
// parameters of the file are looked up once, not once per channel (20,000 channels that each
// look over 20,000 names would take minutes).
TEST(ChannelRates, WideRecordsAreLookedOverOncePerFile) {
    constexpr std::size_t WIDTH = 20000;
    const auto column = [](std::size_t k) { return "v" + std::to_string(k); };
    const auto table = [&](auto record) {
        for (std::size_t k = 0; k < WIDTH; ++k) {
            record.variables.insert_or_assign(column(k), ramp(2));
            record.variable_names.push_back(column(k));
        }
        record.variables.insert_or_assign("timestamps", ramp(2));
        record.variable_names.push_back("timestamps");
        return SignalRecord(std::move(record));
    };
    const auto mat_scope = [&](kaldex::ValueMap& scope) {
        for (std::size_t k = 0; k < WIDTH; ++k) scope.insert_or_assign(column(k), Value(ramp(2)));
        scope.insert_or_assign("timestamps", Value(ramp(2)));
    };
    kaldex::MatFile mat_top;
    mat_scope(mat_top.variables);
    kaldex::MatFile mat_struct;
    Struct fields;
    mat_scope(fields);
    mat_struct.variables.insert_or_assign("rec", Value(std::move(fields)));
    kaldex::Hdf5Contents tree;
    for (std::size_t k = 0; k < WIDTH; ++k) tree.quantities.insert_or_assign("g/" + column(k), Value(ramp(2)));
    tree.quantities.insert_or_assign("g/timestamps", Value(ramp(2)));

    const struct {
        const char* label;
        SignalRecord record;
    } cases[] = {
        {"csv", table(kaldex::CsvDataFile{})}, {"parquet", table(kaldex::ParquetDataFile{})},
        {"mat variables", std::move(mat_top)}, {"mat struct fields", std::move(mat_struct)},
        {"hdf5 datasets", std::move(tree)},
    };
    for (const auto& c : cases) {
        const std::vector<PlotChannel> channels = list_plot_channels(LoadedSignal{"/x/wide", "t", c.record, ""});
        ASSERT_EQ(channels.size(), WIDTH) << c.label;
        const auto without_rate =
            std::count_if(channels.begin(), channels.end(), [](const PlotChannel& ch) { return ch.fs != 1.0; });
        EXPECT_EQ(without_rate, 0) << c.label;
    }
}

}  // namespace
}  // namespace tavrel
