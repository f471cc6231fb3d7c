#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "dsp/segment_analysis.h"
#include "dsp/windows.h"

namespace {

TEST(SegmentAnalysis, TapersThenAnalysesInEachMode) {
  const std::vector<double> segment = {1, 2, 3, 4};
  const std::vector<double> taper = {1, 1, 0, 0};
  ASSERT_EQ(dsp::analysis_engine_length(dsp::AnalysisMode::autocorrelation, 4), 8U);
  ASSERT_EQ(dsp::analysis_engine_length(dsp::AnalysisMode::periodogram, 4), 4U);

  const dsp::FftLookupTable lags(8);
  const auto correlation = dsp::analyze_segment(lags, dsp::AnalysisMode::autocorrelation, segment, taper);
  EXPECT_EQ(correlation.axis, (std::vector<double>{0, 1, 2, 3}));
  const std::vector<double> expected = {5, 2, 0, 0};  // of the tapered 1, 2, 0, 0
  for (std::size_t m = 0; m < 4; ++m) EXPECT_NEAR(correlation.values[m], expected[m], 1e-12);
  const auto covariance = dsp::analyze_segment(lags, dsp::AnalysisMode::autocovariance, segment, taper);
  EXPECT_NEAR(covariance.values[0], 5.0 - 9.0 / 8.0, 1e-12);

  const dsp::FftLookupTable bins(4);
  const auto periodogram = dsp::analyze_segment(bins, dsp::AnalysisMode::periodogram, segment, taper);
  EXPECT_EQ(periodogram.axis, (std::vector<double>{0, 1, 2}));
  EXPECT_NEAR(periodogram.values[0], 9.0, 1e-12);
  EXPECT_NEAR(periodogram.values[2], 1.0, 1e-12);
  const auto with_phase = dsp::analyze_segment(bins, dsp::AnalysisMode::magnitude_phase, segment, taper);
  EXPECT_NEAR(with_phase.values[0], 3.0 / 4.0, 1e-12);  // |X0| / n
  EXPECT_NEAR(with_phase.phase[1], -63.43494882292201, 1e-9);  // 1 − 2i
  EXPECT_TRUE(dsp::analyze_segment(bins, dsp::AnalysisMode::magnitude, segment, taper).phase.empty());

  EXPECT_THROW(dsp::analyze_segment(bins, dsp::AnalysisMode::magnitude, segment, std::vector<double>{1.0}),
               std::invalid_argument);
}

TEST(SegmentAnalysis, ModeNames) {
  EXPECT_EQ(dsp::analysis_mode_from_name("phase"), dsp::AnalysisMode::magnitude_phase);
  EXPECT_EQ(dsp::analysis_mode_from_name("autocovariance"), dsp::AnalysisMode::autocovariance);
  EXPECT_FALSE(dsp::analysis_mode_from_name("Magnitude").has_value());
}

}  // namespace
