/*
 * Tapers one block of samples and turns it into the trace of a chosen analysis. A name is first
 * mapped to a mode, and the mode fixes the transform length the engine must have. analyze_segment
 * then multiplies segment and taper and moves the engine's result into a common trace, whose third
 * member stays empty except in the magnitude-and-phase mode.
 */
#include "dsp/segment_analysis.h"

#include <stdexcept>
#include <string>

namespace dsp {

std::optional<AnalysisMode> analysis_mode_from_name(std::string_view name) noexcept {
    if (name == "magnitude") return AnalysisMode::magnitude;
    if (name == "phase") return AnalysisMode::magnitude_phase;
    if (name == "periodogram") return AnalysisMode::periodogram;
    if (name == "autocorrelation") return AnalysisMode::autocorrelation;
    if (name == "autocovariance") return AnalysisMode::autocovariance;
    return std::nullopt;
}

namespace {

bool is_lag_mode(AnalysisMode mode) {
    return mode == AnalysisMode::autocorrelation || mode == AnalysisMode::autocovariance;
}

}  // namespace

// The lag modes double the length so that a circular correlation cannot wrap the end of the
// segment onto its start. A window of 256 samples needs a 512-point engine, from which
// analyze_segment derives 512 / 2 = 256 as its lag argument.
std::size_t analysis_engine_length(AnalysisMode mode, std::size_t window_length) noexcept {
    return is_lag_mode(mode) ? 2 * window_length : window_length;
}

AnalysisTrace analyze_segment(const FftLookupTable& engine, AnalysisMode mode, std::span<const double> segment,
                              std::span<const double> taper) {
    // The loop below indexes the taper by the segment's size, so unequal sizes must stop here.
    if (segment.size() != taper.size()) {
        throw std::invalid_argument("analyze_segment: segment of " + std::to_string(segment.size()) +
                                    " samples with a taper of " + std::to_string(taper.size()) + ".");
    }
    std::vector<double> tapered(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) tapered[i] = segment[i] * taper[i];
    switch (mode) {
        case AnalysisMode::magnitude: {
            auto spectrum = engine.magnitude_spectrum(tapered);
            return {std::move(spectrum.bins), std::move(spectrum.magnitude), {}};
        }
        case AnalysisMode::magnitude_phase: {
            auto spectrum = engine.magnitude_phase_spectrum(tapered);
            return {std::move(spectrum.bins), std::move(spectrum.magnitude), std::move(spectrum.phase)};
        }
        case AnalysisMode::periodogram: {
            auto spectrum = engine.periodogram_spectrum(tapered);
            return {std::move(spectrum.bins), std::move(spectrum.periodogram), {}};
        }
        case AnalysisMode::autocorrelation:
        case AnalysisMode::autocovariance: {
            const auto lags = static_cast<std::int64_t>(engine.n() / 2);
            auto result = engine.autocorrelation(tapered, lags, mode == AnalysisMode::autocovariance);
            return {std::move(result.lags), std::move(result.values), {}};
        }
    }
    // Reached only by a value outside the enumerators above, since each case returns.
    throw std::invalid_argument("analyze_segment: unknown analysis mode");
}

}  // namespace dsp
