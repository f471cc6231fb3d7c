#include "plots/time_frequency/analysis.h"

#include <algorithm>
#include <future>
#include <thread>

namespace tavrel {
namespace {

void analyse(const dsp::FftLookupTable& engine, dsp::AnalysisMode mode, SegmentAnalysis& job) {
    if (job.taper) job.result = dsp::analyze_segment(engine, mode, job.segment, *job.taper);
}

}  // namespace

void analyse_segments(const dsp::FftLookupTable& engine, dsp::AnalysisMode mode, std::vector<SegmentAnalysis>& jobs) {
    const auto active = static_cast<std::size_t>(
        std::count_if(jobs.begin(), jobs.end(), [](const SegmentAnalysis& job) { return job.taper != nullptr; }));
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    if (active < 2 || cores < 2 || active * engine.n() < PARALLEL_ANALYSIS_MIN_VALUES) {
        for (SegmentAnalysis& job : jobs) analyse(engine, mode, job);
        return;
    }
    // Jobs are dealt round-robin to at most `cores` workers; this thread takes the first share.
    const std::size_t workers = std::min(cores, jobs.size());
    auto run_share = [&](std::size_t first) {
        for (std::size_t i = first; i < jobs.size(); i += workers) analyse(engine, mode, jobs[i]);
    };
    std::vector<std::future<void>> others;
    for (std::size_t w = 1; w < workers; ++w) others.push_back(std::async(std::launch::async, run_share, w));
    run_share(0);
    for (auto& other : others) other.get();  // rethrows a worker's failure here
}

}  // namespace tavrel
