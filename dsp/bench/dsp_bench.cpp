// Our FFT engine against FFTW on the same input in the same run, and window build times.
// Prints "ratio ours/peer = X" for each length after Google Benchmark's own table; with
// --benchmark_repetitions=N the ratios compare medians.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dsp/fft.h"
#include "dsp/windows.h"

namespace {

// The fixed seed makes every call with the same count return the same values, so our engine and
// FFTW are timed on identical input although each benchmark generates its own vector.
std::vector<double> random_samples(std::size_t count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(count);
    for (double& v : x) v = dist(rng);
    return x;
}

// Memory from fftw_malloc has to go back through fftw_free; the default delete[] of a unique_ptr
// would be the wrong deallocator.
struct FftwFree {
    void operator()(void* p) const { fftw_free(p); }
};
struct PlanDestroy {
    void operator()(fftw_plan_s* p) const { fftw_destroy_plan(p); }
};
using FftwPlan = std::unique_ptr<fftw_plan_s, PlanDestroy>;
template <typename T>
using FftwBuffer = std::unique_ptr<T[], FftwFree>;

// The count is in elements, not bytes, and the memory comes back uninitialised, so each benchmark
// fills its input before executing a plan. For T = fftw_complex an element is a pair of doubles,
// [k][0] real and [k][1] imaginary.
template <typename T>
FftwBuffer<T> fftw_buffer(std::size_t count) {
    return FftwBuffer<T>(static_cast<T*>(fftw_malloc(sizeof(T) * count)));
}

// The engine and its tables are built before the loop, so the time covers the transform alone,
// including the result vector it returns.
void ours_transform(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const dsp::FftLookupTable engine(static_cast<std::int64_t>(n));
    const auto x = random_samples(n);
    for (auto _ : state) benchmark::DoNotOptimize(engine.transform(x));
}

// Real input through the real-to-complex plan: FFTW's fastest route for this input.
void fftw_r2c_transform(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto in = fftw_buffer<double>(n);
    // The spectrum of real input is conjugate-symmetric, so FFTW stores only bins 0 to n/2: 33
    // values for n = 64.
    auto out = fftw_buffer<fftw_complex>(n / 2 + 1);
    // Planning with FFTW_MEASURE runs trial transforms and overwrites both arrays, so the samples
    // may only be copied in after the plan exists. Planning stays outside the timed loop, like the
    // building of our tables.
    FftwPlan plan(fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_MEASURE));
    const auto x = random_samples(n);
    for (auto _ : state) {
        // The copy is part of the measured time; it refills the buffer the plan is bound to.
        std::copy(x.begin(), x.end(), in.get());
        fftw_execute(plan.get());
        benchmark::DoNotOptimize(out[0][0]);
    }
}

// The same real input as a complex transform, the full spectrum like ours.
void fftw_c2c_transform(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto in = fftw_buffer<fftw_complex>(n);
    auto out = fftw_buffer<fftw_complex>(n);
    FftwPlan plan(fftw_plan_dft_1d(static_cast<int>(n), in.get(), out.get(), FFTW_FORWARD, FFTW_MEASURE));
    const auto x = random_samples(n);
    for (auto _ : state) {
        // Widening the real samples to complex happens inside the timed loop, so this figure
        // includes n pair writes besides the transform itself.
        for (std::size_t i = 0; i < n; ++i) {
            in[i][0] = x[i];
            in[i][1] = 0.0;
        }
        fftw_execute(plan.get());
        benchmark::DoNotOptimize(out[0][0]);
    }
}

// The bins and magnitudes that the engine returns are created on every iteration, so their cost
// counts as part of the result.
void ours_magnitude(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const dsp::FftLookupTable engine(static_cast<std::int64_t>(n));
    const auto x = random_samples(n);
    for (auto _ : state) benchmark::DoNotOptimize(engine.magnitude_spectrum(x));
}

// The same single-sided |X[k]| / n from FFTW's real-to-complex plan and std::abs.
void fftw_magnitude(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    auto in = fftw_buffer<double>(n);
    auto out = fftw_buffer<fftw_complex>(n / 2 + 1);
    FftwPlan plan(fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_MEASURE));
    const auto x = random_samples(n);
    for (auto _ : state) {
        std::copy(x.begin(), x.end(), in.get());
        fftw_execute(plan.get());
        // The result vector is allocated on each iteration because our engine also returns fresh
        // vectors; moving it out of the loop would favour FFTW.
        std::vector<double> magnitude(n / 2 + 1);
        for (std::size_t k = 0; k < magnitude.size(); ++k) {
            magnitude[k] = std::abs(std::complex<double>(out[k][0], out[k][1])) / static_cast<double>(n);
        }
        benchmark::DoNotOptimize(magnitude.data());
    }
}

// The engine is twice as long as the input, since it takes at most half its length in samples for
// a linear autocorrelation. All n lags are requested, 0 to n - 1.
void ours_autocorrelation(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const dsp::FftLookupTable engine(static_cast<std::int64_t>(2 * n));
    const auto x = random_samples(n);
    for (auto _ : state) benchmark::DoNotOptimize(engine.autocorrelation(x, static_cast<std::int64_t>(n)));
}

// The same lags from FFTW: real forward of the zero-padded 2N input, power, real backward.
void fftw_autocorrelation(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    // Padding to 2n keeps the circular correlation from wrapping into the wanted lags. With n = 4
    // and m = 8, lags 0 to 3 pair real samples only with each other or with zeros.
    const std::size_t m = 2 * n;
    auto time = fftw_buffer<double>(m);
    auto freq = fftw_buffer<fftw_complex>(m / 2 + 1);
    FftwPlan forward(fftw_plan_dft_r2c_1d(static_cast<int>(m), time.get(), freq.get(), FFTW_MEASURE));
    FftwPlan backward(fftw_plan_dft_c2r_1d(static_cast<int>(m), freq.get(), time.get(), FFTW_MEASURE));
    const auto x = random_samples(n);
    for (auto _ : state) {
        std::copy(x.begin(), x.end(), time.get());
        // The backward transform writes its output into this same buffer, so the zero half has to
        // be restored on every iteration, not just once.
        std::fill(time.get() + n, time.get() + m, 0.0);
        fftw_execute(forward.get());
        // The bound is inclusive because the half spectrum holds m/2 + 1 bins. Each becomes re² +
        // im² with a zero imaginary part, in place, ready for the backward plan.
        for (std::size_t k = 0; k <= m / 2; ++k) {
            freq[k][0] = freq[k][0] * freq[k][0] + freq[k][1] * freq[k][1];
            freq[k][1] = 0.0;
        }
        fftw_execute(backward.get());
        std::vector<double> lags(time.get(), time.get() + n);
        // FFTW scales neither direction, so forward followed by backward multiplies by m. Dividing
        // by m, not n, gives the raw lag sums: for n = 1024 the divisor is 2048.
        for (double& v : lags) v /= static_cast<double>(m);
        benchmark::DoNotOptimize(lags.data());
    }
}

void window_build(benchmark::State& state, std::string kind) {
    for (auto _ : state) {
        // A new cache on each iteration forces a real build; one kept across iterations would hand
        // back its stored samples.
        dsp::DftWindowCache cache;
        cache.set_kind(kind);
        benchmark::DoNotOptimize(cache.samples(65536).data());
    }
}

// Keeps each run's CPU time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // The table is printed first, then the times are stored. A later single run replaces an
    // earlier one, while a median replaces either and is not overwritten by single runs.
    // Repetitions of 5, 6 and 9 leave 9 until the median, 6, arrives.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the run; shared machines make single runs noisy.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The run name carries the argument but not the aggregate's name, so a median and its
            // single runs share one key, such as "transform/ours/64".
            const std::string name = run.run_name.str();
            if (median || (run.run_type == Run::RT_Iteration && !medians_.contains(name))) {
                seconds_[name] = run.GetAdjustedCPUTime();  // CPU time: the machine is shared
            }
            if (median) medians_.insert(name);
        }
    }
    // In the run's own time unit: nanoseconds for the transforms, milliseconds for the windows.
    double time_of(const std::string& name) const {
        const auto found = seconds_.find(name);
        // NAN marks a name that never ran; main tests for it before printing a window's build
        // time.
        return found == seconds_.end() ? NAN : found->second;
    }
    // Below 1 our engine is faster: 300 against 200 prints 1.50. Both names must be reported in
    // the same time unit, as the quotient is not converted.
    void print_ratio(const std::string& what, const std::string& ours, const std::string& peer) const {
        if (!seconds_.contains(ours) || !seconds_.contains(peer)) return;  // filtered out
        std::printf("%-34s ratio ours/peer = %.2f\n", what.c_str(), time_of(ours) / time_of(peer));
    }

  private:
    // Values are in each run's reporting unit, whatever the member's name suggests.
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};

}  // namespace

// Flags are parsed first, everything is registered before the run, and the ratios come last
// because the reporter has no times until the run ends.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<long> transform_lengths;
    // Doubling from 64 to 131072 gives 12 lengths, the last being the longest the engine accepts.
    for (long n = 64; n <= 131072; n *= 2) transform_lengths.push_back(n);
    for (long n : transform_lengths) {
        benchmark::RegisterBenchmark("transform/ours", ours_transform)->Arg(n);
        benchmark::RegisterBenchmark("transform/fftw_r2c", fftw_r2c_transform)->Arg(n);
        benchmark::RegisterBenchmark("transform/fftw_c2c", fftw_c2c_transform)->Arg(n);
        benchmark::RegisterBenchmark("magnitude/ours", ours_magnitude)->Arg(n);
        benchmark::RegisterBenchmark("magnitude/fftw", fftw_magnitude)->Arg(n);
    }
    std::vector<long> lag_lengths;
    // These stop at 65536 because the engine runs at 2n, which then reaches its limit of 131072.
    for (long n = 1024; n <= 65536; n *= 2) lag_lengths.push_back(n);
    for (long n : lag_lengths) {
        benchmark::RegisterBenchmark("autocorrelation/ours", ours_autocorrelation)->Arg(n);
        benchmark::RegisterBenchmark("autocorrelation/fftw", fftw_autocorrelation)->Arg(n);
    }
    for (const dsp::WindowType& type : dsp::WINDOW_TYPES) {
        // The millisecond unit is what the "ms" in the closing window lines relies on; changing it
        // here would mislabel them.
        benchmark::RegisterBenchmark(("window_65536/" + std::string(type.key)).c_str(), window_build,
                                     std::string(type.key))
            ->Unit(benchmark::kMillisecond);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    for (long n : transform_lengths) {
        // The library appends "/" and the argument to a registered name, so this suffix rebuilds
        // the reporter's key.
        const std::string suffix = "/" + std::to_string(n);
        reporter.print_ratio("transform vs FFTW r2c N=" + std::to_string(n), "transform/ours" + suffix,
                             "transform/fftw_r2c" + suffix);
        reporter.print_ratio("transform vs FFTW c2c N=" + std::to_string(n), "transform/ours" + suffix,
                             "transform/fftw_c2c" + suffix);
        reporter.print_ratio("magnitude vs FFTW r2c + abs N=" + std::to_string(n), "magnitude/ours" + suffix,
                             "magnitude/fftw" + suffix);
    }
    for (long n : lag_lengths) {
        const std::string suffix = "/" + std::to_string(n);
        reporter.print_ratio("autocorrelation N=" + std::to_string(n), "autocorrelation/ours" + suffix,
                             "autocorrelation/fftw" + suffix);
    }
    for (const dsp::WindowType& type : dsp::WINDOW_TYPES) {
        if (std::isnan(reporter.time_of("window_65536/" + std::string(type.key)))) continue;
        std::printf("window %-22s L=65536 build %.3f ms\n", std::string(type.key).c_str(),
                    reporter.time_of("window_65536/" + std::string(type.key)));
    }
    benchmark::Shutdown();
    return 0;
}
