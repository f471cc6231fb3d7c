/*
 * Checks the path from a raw segment to a plotted trace: the segment is multiplied by a taper,
 * passed to an FFT engine and returned as axis, values and, in one mode, phases. The caller picks
 * the engine length to suit the mode, so the tests build one engine for the lag modes and another
 * for the spectra. Further cases cover extreme scales, NaN input and the lookup of modes by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "dsp/segment_analysis.h"
#include "dsp/windows.h"

namespace {

TEST(SegmentAnalysis, TapersThenAnalysesInEachMode) {
    const std::vector<double> segment = {1, 2, 3, 4};
    const std::vector<double> taper = {1, 1, 0, 0};
    // Lag modes need twice the segment length so that the products do not wrap around; spectra use
    // the segment length itself.
    ASSERT_EQ(dsp::analysis_engine_length(dsp::AnalysisMode::autocorrelation, 4), 8U);
    ASSERT_EQ(dsp::analysis_engine_length(dsp::AnalysisMode::periodogram, 4), 4U);

    const dsp::FftLookupTable lags(8);
    const auto correlation = dsp::analyze_segment(lags, dsp::AnalysisMode::autocorrelation, segment, taper);
    EXPECT_EQ(correlation.axis, (std::vector<double>{0, 1, 2, 3}));
    const std::vector<double> expected = {5, 2, 0, 0};  // of the tapered 1, 2, 0, 0
    for (std::size_t m = 0; m < 4; ++m) EXPECT_NEAR(correlation.values[m], expected[m], 1e-12);
    const auto covariance = dsp::analyze_segment(lags, dsp::AnalysisMode::autocovariance, segment, taper);
    // Autocovariance drops the DC part: the tapered samples sum to 3, so 3² / 8 = 1.125 comes off
    // lag 0, leaving 3.875.
    EXPECT_NEAR(covariance.values[0], 5.0 - 9.0 / 8.0, 1e-12);

    const dsp::FftLookupTable bins(4);
    const auto periodogram = dsp::analyze_segment(bins, dsp::AnalysisMode::periodogram, segment, taper);
    EXPECT_EQ(periodogram.axis, (std::vector<double>{0, 1, 2}));
    // The tapered samples 1, 2, 0, 0 give X0 = 1 + 2 = 3 and X2 = 1 - 2 = -1, whose squares are 9
    // and 1, with no division by n.
    EXPECT_NEAR(periodogram.values[0], 9.0, 1e-12);
    EXPECT_NEAR(periodogram.values[2], 1.0, 1e-12);
    const auto with_phase = dsp::analyze_segment(bins, dsp::AnalysisMode::magnitude_phase, segment, taper);
    EXPECT_NEAR(with_phase.values[0], 3.0 / 4.0, 1e-12);         // |X0| / n
    EXPECT_NEAR(with_phase.phase[1], -63.43494882292201, 1e-9);  // 1 − 2i
    EXPECT_TRUE(dsp::analyze_segment(bins, dsp::AnalysisMode::magnitude, segment, taper).phase.empty());

    EXPECT_THROW(dsp::analyze_segment(bins, dsp::AnalysisMode::magnitude, segment, std::vector<double>{1.0}),
                 std::invalid_argument);
}

// A constant c plus a cosine of amplitude 2c on bin 2 shows c at bins 0 and 2 at every scale,
// also where the squares of the coefficients overflow or leave the normal range.
TEST(SegmentAnalysis, MagnitudeHoldsAtExtremeScales) {
    const dsp::FftLookupTable engine(8);
    const std::vector<double> taper(8, 1.0);
    const std::vector<double> expected = {1, 0, 1, 0, 0};
    // Squaring 1e155 would give 1e310, beyond the largest double, and squaring 1e-200 would give
    // zero. 1e-310 is itself subnormal, with few digits left, yet still meets the relative bound
    // of 1e-12. A magnitude computed as the root of a plain sum of squares would fail here.
    for (const double scale : {1.0, 1e155, 1e300, 1e-160, 1e-200, 1e-310}) {
        SCOPED_TRACE(scale);
        std::vector<double> segment(8);
        for (std::size_t m = 0; m < 8; ++m) {
            segment[m] = scale * (1.0 + 2.0 * std::cos(2.0 * std::numbers::pi * 2.0 * static_cast<double>(m) / 8.0));
        }
        for (const auto mode : {dsp::AnalysisMode::magnitude, dsp::AnalysisMode::magnitude_phase}) {
            const auto trace = dsp::analyze_segment(engine, mode, segment, taper);
            ASSERT_EQ(trace.values.size(), expected.size());
            for (std::size_t k = 0; k < expected.size(); ++k) {
                EXPECT_NEAR(trace.values[k] / scale, expected[k], 1e-12) << "bin " << k;
            }
        }
    }
}

TEST(SegmentAnalysis, NanSegmentGivesNanPhases) {
    const dsp::FftLookupTable engine(8);
    std::vector<double> segment = {1, -2, 3, 0, 5, 1, -1, 2};
    // Each bin sums over all samples, so a single NaN reaches all five bins. The phase must show
    // it too and not turn into an ordinary angle.
    segment[3] = std::numeric_limits<double>::quiet_NaN();
    const auto trace =
        dsp::analyze_segment(engine, dsp::AnalysisMode::magnitude_phase, segment, std::vector<double>(8, 1.0));
    ASSERT_EQ(trace.phase.size(), 5U);
    for (std::size_t k = 0; k < trace.phase.size(); ++k) {
        EXPECT_TRUE(std::isnan(trace.values[k])) << "bin " << k;
        EXPECT_TRUE(std::isnan(trace.phase[k])) << "bin " << k << ": " << trace.phase[k];
    }
}

TEST(SegmentAnalysis, ModeNames) {
    EXPECT_EQ(dsp::analysis_mode_from_name("phase"), dsp::AnalysisMode::magnitude_phase);
    EXPECT_EQ(dsp::analysis_mode_from_name("autocovariance"), dsp::AnalysisMode::autocovariance);
    // Names are case-sensitive, and an unknown one gives an empty optional, not a default mode.
    EXPECT_FALSE(dsp::analysis_mode_from_name("Magnitude").has_value());
}

}  // namespace
