#pragma once
// The analyses of one frame, one per channel: tapered segments through the window's engine.
// Plain C++; long transforms of several channels run side by side and are all done on return.

#include <cstddef>
#include <functional>
#include <vector>

#include "dsp/fft.h"
#include "dsp/segment_analysis.h"

namespace tavrel {

/// One channel's segment with the taper of its length; result is filled in by analyse_segments.
struct SegmentAnalysis {
    std::vector<double> segment;
    const std::vector<double>* taper = nullptr;  // as many values as segment
    dsp::AnalysisTrace result;
};

/// Frames whose transforms add up to fewer values than this are analysed on the calling thread:
/// below it, starting threads costs more than they save. Eight channels of 4096 values are
/// spread: with their traces reduced beside the analyses, the step takes a third less time.
inline constexpr std::size_t PARALLEL_ANALYSIS_MIN_VALUES = 1 << 15;

/// Analyses every job that has a taper, then calls then(i), if given, for each job: what follows
/// a channel's analysis is done on the same thread, beside the other channels'. The engine is
/// only read, so the jobs may share it.
void analyse_segments(const dsp::FftLookupTable& engine, dsp::AnalysisMode mode, std::vector<SegmentAnalysis>& jobs,
                      const std::function<void(std::size_t)>& then = {});

}  // namespace tavrel
