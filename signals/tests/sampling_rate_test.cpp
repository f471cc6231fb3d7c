/*
 * Checks how a sampling rate is worked out, from single values up to whole records. The lower
 * tests call positive_scalar, rate_from_timestamps and parse_iso_datetime directly with small
 * arrays made by ramp and texts. The RateDiscovery tests build MAT, CSV, Parquet, HDF5 and raw
 * records in memory and, mostly through the rate helper, ask which of several competing sources
 * wins for a channel. Explicit rates are expected to win over time stamps, and sources close to
 * the channel over those further out. No files are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "kaldex/datetime.h"
#include "signals/plot_channels.h"
#include "signals/sampling_rate.h"

namespace tavrel {
namespace {

using kaldex::Array;
using kaldex::DType;
using kaldex::Struct;
using kaldex::Value;

// Each element is computed from start instead of by repeated adding, so rounding does not build up
// along the ramp. A step of 0 gives a constant column.
Array ramp(std::size_t n, double start = 0.0, double step = 1.0) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = start + step * static_cast<double>(i);
    return Array::from_doubles(std::move(v));
}

Array texts(std::initializer_list<const char*> items) {
    kaldex::TextVectorBuilder b;
    for (const char* t : items) b.push(t);
    return b.finish();
}

// Wraps a bare record in a LoadedSignal with a made-up path and asks the finder for one channel.
// The record is taken by value, so a test can change its own copy and ask again.
std::optional<double> rate(SignalRecord record, const std::string& channel) {
    const LoadedSignal loaded{"/x/f", "t", std::move(record), ""};
    return SamplingRateFinder(loaded).rate_for(channel);
}

TEST(PositiveScalar, NumbersAndOneElementArraysOnly) {
    EXPECT_EQ(positive_scalar(Value(1000.0)), 1000.0);
    EXPECT_EQ(positive_scalar(Value(std::int64_t{500})), 500.0);
    // 0.5 is exact in both float and double, so the widened value can be compared for equality.
    EXPECT_EQ(positive_scalar(Value(Array::scalar(DType::Float32, 0.5f))), 0.5);
    EXPECT_EQ(positive_scalar(Value(Array::from_doubles({250.0}))), 250.0);
    // 1e-320 is above 0, but its period 1/fs is infinite.
    for (const Value& v : {Value(0.0), Value(-5.0), Value(NAN), Value(INFINITY), Value(1e-320), Value(true),
                           Value("1000"), Value(ramp(2, 1.0)), Value()})
        EXPECT_FALSE(positive_scalar(v)) << kaldex::value_kind_name(v.kind());
}

TEST(TimestampScaling, UnitFollowsTheMedianSize) {
    const struct {
        double start, step, expected_rate;
    } cases[] = {
        {1.7e12, 10, 100},           // epoch milliseconds
        {1.7e9, 0.01, 100},          // epoch seconds
        {1.7e15, 1000, 1000},        // epoch microseconds
        {1.7e18, 2e6, 500},          // epoch nanoseconds
        {738000, 1.0 / 86400, 1.0},  // serial day numbers
        {30000, 1.0, 1.0 / 86400},   // elapsed seconds in the day-number range
        {0, 0.25, 4},
    };
    for (const auto& c : cases) {
        const auto r = rate_from_timestamps(Value(ramp(100, c.start, c.step)));
        ASSERT_TRUE(r) << c.start;
        // The error is relative because the expected rates run from about 1e-5 to 1000. It cannot
        // be tiny: near 1.7e18 neighbouring doubles are 256 apart, so large stamps lose part of
        // their spacing.
        EXPECT_NEAR(*r / c.expected_rate, 1.0, 1e-3) << c.start;
    }
}

TEST(TimestampRates, DateTimesTextsAndTheFirstPositiveSpacing) {
    const std::int64_t ms = 1'000'000;
    // The repeated first stamp has spacing 0 and is passed over; the next spacing is 1 ms, hence
    // 1000 Hz. On the next line no spacing is positive, so there is no rate.
    EXPECT_EQ(rate_from_timestamps(Value(Array::datetimes({0, 0, ms, 2 * ms}))), 1000.0);
    EXPECT_FALSE(rate_from_timestamps(Value(Array::datetimes({5, 5, 5}))));
    // The three texts mix a Z suffix, a blank separator without a zone and a numeric offset. They
    // must land on one time line, 2 ms apart, to give 500 Hz.
    EXPECT_NEAR(*rate_from_timestamps(Value(
                    texts({"2024-01-01T00:00:00.000Z", "2024-01-01 00:00:00.002", "2024-01-01T00:00:00.004+00:00"}))),
                500.0, 1e-9);
    // The unit of the array has to be honoured: 20 counts as milliseconds here, giving 50 Hz.
    const auto duration = Array::from_vector(DType::TimeDelta, std::vector<std::int64_t>{0, 20}, std::nullopt,
                                             kaldex::TimeUnit::Milliseconds);
    EXPECT_NEAR(*rate_from_timestamps(Value(duration)), 50.0, 1e-9);
    // Texts that hold plain numbers are read as numbers, here half a second apart.
    EXPECT_EQ(rate_from_timestamps(Value(texts({"0", "0.5", "1.0"}))), 2.0);
    // A cell holding one array is looked into, so the time stamps inside it still count.
    const Value cell(Array::from_values({Value(ramp(3, 0, 0.1))}));
    EXPECT_NEAR(*rate_from_timestamps(cell), 10.0, 1e-9);
    EXPECT_FALSE(rate_from_timestamps(Value(texts({"a", "b"}))));
    // A single stamp has no spacing. The Bool array below is refused for its type, although 0 to 1
    // would be a positive step.
    EXPECT_FALSE(rate_from_timestamps(Value(ramp(1))));
    EXPECT_FALSE(rate_from_timestamps(Value(Array::from_vector(DType::Bool, std::vector<std::uint8_t>{0, 1}))));
}

// A long column of ISO texts gives its rate only when every entry is a date-time, however far
// past the first spacing (and on whichever thread's share of the column) the odd one lies.
TEST(TimestampRates, EveryIsoTextOfALongColumnCounts) {
    // In each case the first two entries are valid and 1 ms apart, so code that looked no further
    // would report 1000 Hz for the bad columns too.
    constexpr std::size_t n = 150'000;
    struct Case {
        const char* name;
        std::optional<std::size_t> odd;  // the entry that is not a date-time
        bool absent;                     // missing rather than unparsable
        bool rate;
    };
    for (const Case& c :
         {Case{"all date-times", std::nullopt, false, true}, Case{"unparsable near the end", n - 3, false, false},
          Case{"unparsable in the middle", n / 2 + 1, false, false},
          Case{"missing in the middle", n / 2 + 1, true, false}}) {
        kaldex::TextVectorBuilder b;
        for (std::size_t i = 0; i < n; ++i) {
            // An empty optional equals no index, so the first case gets neither a gap nor a bad
            // text.
            if (c.odd == i && c.absent) {
                b.push_absent();
                continue;
            }
            char text[40];
            // The index counts milliseconds after 08:00. Entry 75001, for example, becomes
            // 2024-03-01T08:01:15.001, and the whole column spans two and a half minutes.
            std::snprintf(text, sizeof text, "2024-03-01T08:%02zu:%02zu.%03zu", i / 60'000 % 60, i / 1000 % 60,
                          i % 1000);
            // Second 61 has the right shape but is out of range, so the entry fails on its value
            // and not on its layout.
            b.push(c.odd == i ? "2024-03-01T08:00:61" : text);
        }
        const auto r = rate_from_timestamps(Value(b.finish()));
        EXPECT_EQ(r.has_value(), c.rate) << c.name;
        // The check on r keeps a case that has already failed from dereferencing an empty
        // optional.
        if (c.rate && r) {
            EXPECT_NEAR(*r, 1000.0, 1e-9);
        }
    }
}

TEST(IsoDatetimes, AcceptedForms) {
    // Results are nanoseconds since 1970 in UTC: one day is 86400 s, and 01:00 at offset +01:00 is
    // midnight, hence 0.
    EXPECT_EQ(kaldex::parse_iso_datetime("1970-01-02"), 86'400'000'000'000);
    EXPECT_EQ(kaldex::parse_iso_datetime(" 1970-01-01T00:00:01.5 "), 1'500'000'000);
    EXPECT_EQ(kaldex::parse_iso_datetime("1970-01-01 01:00+01:00"), 0);
    EXPECT_EQ(kaldex::parse_iso_datetime("1970-01-01T00:00:00.000000001Z"), 1);
    // The year 9999 is a valid date but does not fit, since 64-bit nanoseconds end in 2262. A
    // plain "1.5" must fail here, so that numeric texts are not taken for dates.
    for (const char* bad : {"", "1970-13-01", "1970-02-30", "2024-01-01T25:00", "2024-01-01X", "9999-01-01",
                            "1970-01-01T00:00:00.", "1.5"})
        EXPECT_FALSE(kaldex::parse_iso_datetime(bad)) << bad;
}

TEST(RateDiscovery, MatScopes) {
    kaldex::MatFile mat;
    Struct rec;
    rec.insert_or_assign("a", Value(ramp(10)));
    rec.insert_or_assign("dt", Value(0.002));
    mat.variables.insert_or_assign("Fs", Value(1000.0));
    mat.variables.insert_or_assign("rec", Value(rec));
    mat.variables.insert_or_assign("x", Value(ramp(10)));
    // The top-level Fs serves x, while rec.a takes the dt beside it: 1 / 0.002 = 500 Hz wins over
    // the outer 1000.
    EXPECT_EQ(rate(mat, "x"), 1000.0);
    EXPECT_EQ(rate(mat, "rec.a"), 500.0);

    kaldex::MatFile ignored;
    // A negative rate is passed over and the search goes on to DT, whose period of 0.01 gives 100
    // Hz. The lookup also has to ignore letter case and the column suffix of the channel name.
    ignored.variables.insert_or_assign("fs", Value(-5.0));
    ignored.variables.insert_or_assign("DT", Value(Array::from_doubles({0.01})));
    ignored.variables.insert_or_assign("x", Value(ramp(10)));
    EXPECT_EQ(rate(ignored, "x[:,0]"), 100.0);

    kaldex::MatFile stamped;
    Struct s;
    s.insert_or_assign("v", Value(ramp(4)));
    s.insert_or_assign("TimeStamps", Value(ramp(4, 0, 0.5)));
    stamped.variables.insert_or_assign("s", Value(s));
    EXPECT_EQ(rate(stamped, "s.v"), 2.0);
    // The stamps inside s serve its own members and give nothing to a name outside it.
    EXPECT_FALSE(rate(stamped, "other"));
}

TEST(RateDiscovery, Tables) {
    kaldex::CsvDataFile csv;
    csv.variables.insert_or_assign("v", ramp(5));
    csv.variables.insert_or_assign("fs", ramp(5, 100, 0));  // a constant column is not a parameter
    EXPECT_FALSE(rate(csv, "v"));
    csv.variables.insert_or_assign("timestamp", ramp(5, 1.7e12, 10));
    EXPECT_NEAR(*rate(csv, "v"), 100.0, 1e-3);  // seconds near 1.7e9 keep about 7 decimals
    // Now the file has both a time stamp column worth 100 Hz and a stated rate, and the stated one
    // wins.
    csv.meta.insert_or_assign("sample_rate", Value(std::int64_t{250}));
    EXPECT_EQ(rate(csv, "v"), 250.0);

    kaldex::ParquetDataFile table;
    const std::int64_t ms = 1'000'000;
    table.variables.insert_or_assign("timestamp", Array::datetimes({0, 0, ms, 2 * ms}));
    table.variables.insert_or_assign("v", ramp(4));
    EXPECT_EQ(rate(table, "v"), 1000.0);
    // A column of one element does count as a parameter, unlike the constant column above, and its
    // name matches despite the blank and the capitals. It wins over the 1000 Hz of the time
    // stamps.
    table.variables.insert_or_assign("Sampling Rate", ramp(1, 8000));
    EXPECT_EQ(rate(table, "v"), 8000.0);
}

TEST(RateDiscovery, Hdf5AttributesAndGroupTimestamps) {
    kaldex::Hdf5Contents tree;
    tree.quantities.insert_or_assign("sensors/accel", Value(ramp(10)));
    tree.quantities.insert_or_assign("top", Value(ramp(10)));
    // The empty path holds the attributes of the file's root. They serve top, while sensors/accel
    // gets the 500 of its own group.
    tree.attributes.insert_or_assign("", kaldex::ValueMap{{"fs", Value(2000.0)}});
    tree.attributes.insert_or_assign("sensors", kaldex::ValueMap{{"sample_rate", Value(500.0)}});
    EXPECT_EQ(rate(tree, "sensors/accel"), 500.0);
    EXPECT_EQ(rate(tree, "top"), 2000.0);

    kaldex::Hdf5Contents stamped;
    stamped.quantities.insert_or_assign("sensors/accel", Value(ramp(10)));
    stamped.quantities.insert_or_assign("sensors/timestamp", Value(ramp(10, 0, 0.01)));
    stamped.quantities.insert_or_assign("other/v", Value(ramp(10)));
    stamped.quantities.insert_or_assign("other/time_stamps", Value(ramp(10, 0, 0.5)));
    EXPECT_NEAR(*rate(stamped, "sensors/accel[:,1]"), 100.0, 1e-9);
    EXPECT_NEAR(*rate(stamped, "other/v"), 2.0, 1e-9);
    // No group timestamp: the first timestamp quantity of the file.
    EXPECT_NEAR(*rate(stamped, "v"), 100.0, 1e-9);

    kaldex::Hdf5Contents dataset_rate;
    // A rate stored as a dataset in an unrelated group still serves a channel at the root.
    dataset_rate.quantities.insert_or_assign("meta/Fs", Value(Array::scalar(DType::Float64, 48000.0)));
    dataset_rate.quantities.insert_or_assign("v", Value(ramp(3)));
    EXPECT_EQ(rate(dataset_rate, "v"), 48000.0);
}

TEST(RateDiscovery, RawFilesAndListing) {
    kaldex::RawSignalFile raw;
    raw.fs = 44100.0;
    raw.signal = Array::from_vector(DType::Int16, std::vector<std::int16_t>{1, 2, 3});
    const LoadedSignal loaded{"/x/r.sig", "sig", raw, ""};
    const auto channels = list_plot_channels(loaded);
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].fs, 44100.0);
}

}  // namespace
}  // namespace tavrel
