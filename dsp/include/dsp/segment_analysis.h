#pragma once
// One frame of the time–frequency view: taper a segment and analyse it with the engine.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "dsp/fft.h"

namespace dsp {

enum class AnalysisMode { magnitude, magnitude_phase, periodogram, autocorrelation, autocovariance };

// "magnitude", "phase", "periodogram", "autocorrelation", "autocovariance".
std::optional<AnalysisMode> analysis_mode_from_name(std::string_view name) noexcept;

// The engine length for window length N: 2N for the lag views (no circular wrap), else N.
std::size_t analysis_engine_length(AnalysisMode mode, std::size_t window_length) noexcept;

struct AnalysisTrace {
    std::vector<double> axis;    // bins 0 … n/2, or lags 0 … N−1
    std::vector<double> values;  // magnitude, periodogram or lag values
    std::vector<double> phase;   // degrees, in the magnitude-and-phase mode only
};

// Multiplies the segment by the taper sample by sample and analyses the product on `engine`
// (built with analysis_engine_length). Throws std::invalid_argument when the lengths differ.
AnalysisTrace analyze_segment(const FftLookupTable& engine, AnalysisMode mode, std::span<const double> segment,
                              std::span<const double> taper);

}  // namespace dsp
