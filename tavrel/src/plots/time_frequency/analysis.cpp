/*
 * Runs the tapered analysis of each channel of a frame, on the calling thread or spread over the
 * cores, depending on how much the frame holds. Each index touches its own job alone, so the jobs
 * need no lock.
 */
#include "plots/time_frequency/analysis.h"

#include <algorithm>

#include "kaldex/task_runner.h"

namespace tavrel {
namespace {

void analyse(const dsp::FftLookupTable& engine, dsp::AnalysisMode mode, SegmentAnalysis& job) {
    // A job without a taper keeps the result it came with; the follow-up call is still made for
    // it.
    if (job.taper) job.result = dsp::analyze_segment(engine, mode, job.segment, *job.taper);
}

}  // namespace

void analyse_segments(const dsp::FftLookupTable& engine, dsp::AnalysisMode mode, std::vector<SegmentAnalysis>& jobs,
                      const std::function<void(std::size_t)>& then) {
    // Jobs without a taper cost nothing and are not counted. With an engine of 4096, seven active
    // jobs make 28672 values and stay on one thread; eight make 32768 and are spread.
    const auto active = static_cast<std::size_t>(
        std::count_if(jobs.begin(), jobs.end(), [](const SegmentAnalysis& job) { return job.taper != nullptr; }));
    // Small frames are analysed on this thread: starting workers would cost more than they save.
    const bool spread = active >= 2 && active * engine.n() >= PARALLEL_ANALYSIS_MIN_VALUES;
    kaldex::parallel_for(
        jobs.size(),
        [&](std::size_t i) {
            analyse(engine, mode, jobs[i]);
            if (then) then(i);
        },
        spread ? kaldex::ALL_CORES : 1);
}

}  // namespace tavrel
