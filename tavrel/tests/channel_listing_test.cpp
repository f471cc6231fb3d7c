// Listing the channels of files whose objects repeat themselves or whose tables are very wide:
// the work must follow the size of the record, not the number of paths through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "buffer/plot_channels.h"
#include "buffer/signal_file.h"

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
         [](const Value& next) { return Value(Struct{{"x", Value(ramp(3))}, {"a", next}, {"b", next}}); },
         repeated_paths("s", ".a", ".x", LEVELS)},
        {"cell list",
         [](const Value& next) { return Value(kaldex::List{next, next, Value(ramp(3))}); },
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
// reader stops at depth 32, so each waveform is found at 32 depths and once at each.
TEST(ChannelWalk, LinkedV73ObjectsEndAtTheReadersDepthMarker) {
    EXPECT_TRUE(list_plot_channels(read_signal_file(MAT_FIXTURES + "cycle_v73.mat", {}, "int16", false)).empty());

    const LoadedSignal linked = read_signal_file(MAT_FIXTURES + "links_v73.mat", {}, "int16", false);
    const std::vector<PlotChannel> channels = list_plot_channels(linked);
    const struct {
        const char* variable;
        Names names;
        std::size_t samples;
    } cases[] = {
        {"hard", repeated_paths("hard", ".a", ".x", 32), 3},
        {"ring", repeated_paths("ring", "[0]", "[2]", 32), 5},
        {"soft", repeated_paths("soft", ".a", ".x", 32), 4},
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

}  // namespace
}  // namespace tavrel
