/*
 * Tests reading raw signal files end to end: a test writes exact bytes into its scratch folder,
 * reads them with a sampling rate and sometimes a sample type, and compares the record with values
 * worked out by hand. Refused input is checked through the full error text, so both the wording
 * and the order of the checks are fixed here. A successful read also registers its vectors in the
 * shared DATA_VECTORS store unless told not to, so the fixture empties that store around each
 * test.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "kaldex/errors.h"
#include "kaldex/raw.h"
#include "kaldex/store.h"
#include "kaldex/summary.h"
#include "test_support.h"

namespace kaldex {
namespace {

using testing::message_of;

using testing::TempDir;

// Clearing on both sides keeps entries left by another test out of this one, and this test's
// entries out of the next.
class RawSignal : public ::testing::Test {
  protected:
    void SetUp() override { clear_data_vectors(); }
    void TearDown() override { clear_data_vectors(); }
    // GoogleTest builds a new fixture object per test, so names such as rec.sig can be reused
    // without one test seeing another's file.
    TempDir dir;
};

TEST_F(RawSignal, SampleTypeTextsResolve) {
    // The spellings vary in case, surrounding blanks, hyphen against underscore and an np. prefix,
    // yet all land on one of two types.
    const struct {
        const char* text;
        DType type;
    } accepted[] = {{"int", DType::Int16},
                    {"Integer", DType::Int16},
                    {"fixed", DType::Int16},
                    {"FIXED-POINT", DType::Int16},
                    {"fixed_point", DType::Int16},
                    {" I16 ", DType::Int16},
                    {"int16", DType::Int16},
                    {"np.int16", DType::Int16},
                    {"Float", DType::Float32},
                    {"floating", DType::Float32},
                    {"float-point", DType::Float32},
                    {"floating-point", DType::Float32},
                    {"floating_point", DType::Float32},
                    {"f32", DType::Float32},
                    {"float32", DType::Float32},
                    {"np.float32", DType::Float32}};
    for (const auto& c : accepted) EXPECT_EQ(resolve_raw_dtype(std::string(c.text)), c.type) << c.text;
    EXPECT_EQ(resolve_raw_dtype(DType::Float32), DType::Float32);

    for (const char* bad : {"double", "int32", ""}) {
        EXPECT_EQ(message_of([&] { resolve_raw_dtype(std::string(bad)); }),
                  "Unsupported raw-signal dtype '" + std::string(bad) +
                      "'. Use int/int16 (fixed-point) or float/float32 (floating-point).");
    }
    // A DType passed directly is refused in other words than a text: the message gives the type's
    // own name, not quoted input.
    EXPECT_EQ(message_of([] { resolve_raw_dtype(DType::Float64); }), "Unsupported canonical dtype name: float64");
}

TEST_F(RawSignal, ReadsLittleEndianSamples) {
    // The explicit length is needed because the second byte is zero and would otherwise end the
    // string. Low byte first, 01 00 is 1 and ff ff is -1; the other way round, the first sample
    // would be 256.
    const auto p = dir.write("rec.sig", std::string("\x01\x00\xff\xff", 4));
    const RawSignalFile r = read_raw_signal_file(p, {.fs = 1000.0});
    ASSERT_EQ(r.signal.dtype(), DType::Int16);
    const auto s = r.signal.values<std::int16_t>();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], -1);

    const float f[2] = {1.5f, -2.25f};
    const auto q = dir.write("f.sig", std::string(reinterpret_cast<const char*>(f), sizeof f));
    const RawSignalFile g = read_raw_signal_file(q, {.fs = 10.0, .dtype = std::string("float")});
    EXPECT_EQ(g.dtype_name, "float32");
    EXPECT_EQ(g.signal.values<float>()[1], -2.25f);
}

TEST_F(RawSignal, FileSizeMustBeAMultipleOfTheSampleSize) {
    // Seven bytes make three int16 samples with one byte left over.
    const auto seven = dir.write("seven.sig", std::string(7, '\0'));
    EXPECT_EQ(message_of([&] { read_raw_signal_file(seven, {.fs = 1.0}); }),
              "File size (7 bytes) is not a multiple of int16 sample size (2 bytes): " + seven.string());
    // The same eight bytes count as 4 samples of two bytes or 2 of four, so the count must follow
    // the requested type.
    const auto eight = dir.write("eight.sig", std::string(8, '\0'));
    EXPECT_EQ(read_raw_signal_file(eight, {.fs = 1.0}).n_samples(), 4u);
    EXPECT_EQ(read_raw_signal_file(eight, {.fs = 1.0, .dtype = std::string("float32")}).n_samples(), 2u);
    // Zero is a multiple of any sample size, so an empty file is a valid recording with no samples
    // and a duration of 0.0.
    const RawSignalFile empty = read_raw_signal_file(dir.write("empty.sig", ""), {.fs = 5.0});
    EXPECT_EQ(empty.n_samples(), 0u);
    EXPECT_EQ(empty.T(), 0.0);
}

TEST_F(RawSignal, PathAndRateErrorsComeBeforeReading) {
    EXPECT_EQ(message_of([&] { read_raw_signal_file(dir / "missing.sig", {.fs = 1.0}); }),
              "Path not found: " + (dir / "missing.sig").string());
    // A folder passes the existence check and is refused by the next one, hence the different
    // message.
    EXPECT_EQ(message_of([&] { read_raw_signal_file(dir.path(), {.fs = 1.0}); }),
              "Raw signal file not found: " + dir.path().string());
    // The size check would fail too; the rate is checked first.
    const auto seven = dir.write("seven.sig", std::string(7, '\0'));
    EXPECT_EQ(message_of([&] { read_raw_signal_file(seven, {.fs = 0.0}); }), "fs must be positive, got 0.0");
    EXPECT_EQ(message_of([&] { read_raw_signal_file(seven, {.fs = -2.5}); }), "fs must be positive, got -2.5");
    // NaN compares false with everything, so a plain fs <= 0 test would let it through.
    EXPECT_EQ(message_of([&] { read_raw_signal_file(seven, {.fs = NAN}); }), "fs must be positive, got nan");
    // Positive, but so small that its period 1/fs is infinite.
    EXPECT_EQ(message_of([&] { read_raw_signal_file(seven, {.fs = 1e-320}); }), "fs must be positive, got 1e-320");
    // None of the refused reads may leave an entry behind.
    EXPECT_TRUE(DATA_VECTORS().empty());
}

TEST_F(RawSignal, DerivedValuesAndFieldLookup) {
    const auto p = dir.write("three.sig", std::string(6, '\0'));
    const RawSignalFile r = read_raw_signal_file(p, {.fs = 10.0});
    EXPECT_EQ(r.dt(), 0.1);
    // The two durations differ in the last bit: 3 * 0.1 gives 0.30000000000000004, while 3 / 10.0
    // gives 0.3. The exact comparisons hold each to its own value, so changing the formula of
    // either breaks this test.
    EXPECT_EQ(r.T(), 0.30000000000000004);
    EXPECT_EQ(r.meta.at("T").as_real(), 0.3);
    EXPECT_EQ(r.meta.at("byteorder").as_text(), "little");
    EXPECT_EQ(r.meta.at("n_bytes").as_int(), 6);

    // Field names ignore case and have aliases, such as DATA for the signal, but T is the
    // exception: capital T is the duration, and a small t is refused rather than taken for time or
    // duration.
    EXPECT_EQ(r.get("T").as_real(), r.T());
    EXPECT_EQ(r.get("DATA").as_array().size(), 3u);
    EXPECT_EQ(r.get("Fs").as_real(), 10.0);
    EXPECT_EQ(r.get("DType").as_text(), "int16");
    EXPECT_EQ(r.get("TIME").as_array().values<double>()[2], 2 * 0.1);
    EXPECT_EQ(message_of([&] { r.get("t"); }),
              "Unknown raw-signal field 't'. Available: signal, fs, dt, T, time, dtype");

    // The reader refuses a zero rate, so the field is overwritten in a copy to reach the guard in
    // dt() itself.
    RawSignalFile zero = r;
    zero.fs = 0.0;
    EXPECT_EQ(message_of([&] { (void)zero.dt(); }), "Sampling frequency fs must be non-zero.");
}

TEST_F(RawSignal, RegistersUnderTheKeyOrTheStem) {
    const auto p = dir.write("rec.sig", std::string(6, '\0'));
    read_raw_signal_file(p, {.fs = 10.0});
    ASSERT_TRUE(DATA_VECTORS().contains("rec"));
    EXPECT_EQ(DATA_VECTORS().at("rec").keys(), (std::vector<std::string>{"signal", "fs", "dt", "T"}));
    // Scalars are stored as arrays with no dimensions that hold one value, so they are looked up
    // like any vector.
    const Value T = get_data_vector("T", std::string("rec"));
    EXPECT_EQ(T.as_array().ndim(), 0u);
    EXPECT_EQ(T.as_array().values<double>()[0], 0.30000000000000004);

    // The key replaces the stem when registering is on; when it is off, the key has no effect.
    read_raw_signal_file(p, {.fs = 10.0}, true, std::string("custom"));
    EXPECT_TRUE(DATA_VECTORS().contains("custom"));
    read_raw_signal_file(p, {.fs = 10.0}, false, std::string("unregistered"));
    EXPECT_FALSE(DATA_VECTORS().contains("unregistered"));
}

TEST_F(RawSignal, SummaryPrintsPlainNumbers) {
    std::string bytes;
    // i % 7 - 3 cycles through -3 to 3, which fixes the printed extremes; 5000 samples at 1000 Hz
    // fix the duration at 5.0 s.
    for (int i = 0; i < 5000; ++i) {
        const std::int16_t v = static_cast<std::int16_t>(i % 7 - 3);
        bytes.append(reinterpret_cast<const char*>(&v), 2);
    }
    const auto p = dir.write("rec.sig", bytes);
    std::ostringstream out;
    print_raw_signal_summary(read_raw_signal_file(p, {.fs = 1000.0}), out);
    EXPECT_EQ(out.str(), "File      : " + p.string() +
                             "\n"
                             "  dtype   : int16\n"
                             "  samples : 5000\n"
                             "  fs      : 1000.0 Hz\n"
                             "  dt      : 0.001 s\n"
                             "  T       : 5.0 s\n"
                             "  signal  : shape=(5000,), dtype=int16, min=-3, max=3\n");

    std::ostringstream empty;
    print_raw_signal_summary(read_raw_signal_file(dir.write("e.sig", ""), {.fs = 8.0, .dtype = std::string("f32")}),
                             empty);
    // The line break right after the dtype shows that min and max are left out when there are no
    // samples.
    EXPECT_NE(empty.str().find("  signal  : shape=(0,), dtype=float32\n"), std::string::npos);
}

}  // namespace
}  // namespace kaldex
