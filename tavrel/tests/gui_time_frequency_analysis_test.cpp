// What the analysis plots show, checked against a direct computation of the same quantities.
#include <gmock/gmock.h>

#include <atomic>
#include <complex>

#include "dsp/fft.h"
#include "dsp/windows.h"
#include "gui_time_frequency_support.h"
#include "plots/time_frequency/analysis.h"

namespace tavrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// X[k] = Σ x[i]·e^(−2πik/n), the segment zero-padded to n.
std::complex<double> direct_dft(const std::vector<double>& x, std::size_t n, std::size_t k) {
    std::complex<double> sum;
    // The sum stops at the end of x, because the padding zeros would add nothing. Taking k·i
    // modulo n leaves the factor unchanged, as it repeats every n steps, and keeps the angle
    // within one turn so that rounding stays small.
    for (std::size_t i = 0; i < x.size(); ++i)
        sum +=
            x[i] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k * i % n) / static_cast<double>(n));
    return sum;
}

// The plain sum of products, not divided by the number of terms. Pairs that would reach past the
// end are left out, so a lag of x.size() or more gives 0.
double direct_lag(const std::vector<double>& x, std::size_t lag) {
    double sum = 0.0;
    for (std::size_t i = 0; i + lag < x.size(); ++i) sum += x[i] * x[i + lag];
    return sum;
}

// The count is clamped, so asking for more than there is returns the whole signal.
std::vector<double> head(const std::vector<double>& values, std::size_t count) {
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(count, values.size()))};
}

// Runs four analyses through analyse_segments and compares each with a separate call of
// analyze_segment. It also checks that the callback runs exactly once for each job.
TEST(TimeFrequencyAnalysis, SideBySideAnalysesEqualOneByOne) {
    const dsp::FftLookupTable engine(65536);
    const std::vector<double> taper = dsp::build_window("hft90d", 65536);
    std::vector<SegmentAnalysis> jobs(4);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].segment = sine(65536, 100.0 * static_cast<double>(i + 1), 65536);
        // A job left without a taper stands for a channel with nothing to draw: its result has to
        // stay empty even though its segment holds samples.
        if (i != 2) jobs[i].taper = &taper;  // the third channel has ended
    }
    // The three jobs with a taper bring 3 × 65536 = 196608 values. Below the threshold the test
    // would no longer cover the side-by-side case it is meant for.
    ASSERT_GE(3 * engine.n(), PARALLEL_ANALYSIS_MIN_VALUES);
    // What follows each analysis sees that job's result, once per job, ended channels too.
    std::vector<std::atomic<int>> followed(jobs.size());
    // Callbacks may run at the same time, so the counters are atomic. Each call writes just its
    // own element of seen, which needs no lock.
    std::vector<std::size_t> seen(jobs.size());
    analyse_segments(engine, dsp::AnalysisMode::magnitude_phase, jobs, [&](std::size_t i) {
        ++followed[i];
        seen[i] = jobs[i].result.values.size();
    });
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(followed[i].load(), 1) << i;
        // An equal size shows that the result was already complete when the callback ran, and was
        // not filled in afterwards.
        EXPECT_EQ(seen[i], i == 2 ? 0u : jobs[i].result.values.size()) << i;
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (i == 2) {
            EXPECT_TRUE(jobs[i].result.values.empty());
            continue;
        }
        const dsp::AnalysisTrace one =
            dsp::analyze_segment(engine, dsp::AnalysisMode::magnitude_phase, jobs[i].segment, taper);
        // The values are compared exactly, without a tolerance: the same engine, taper and segment
        // must give the same bits whichever way the work is shared out.
        EXPECT_EQ(jobs[i].result.values, one.values) << i;
        EXPECT_EQ(jobs[i].result.phase, one.phase) << i;
    }
}

// The sine has amplitude 2 and a constant offset of 0.25, with a whole number of cycles in the
// window, so its energy does not leak into other bins.
TEST_F(TimeFrequencyTest, SpectraMatchTheDirectTransform) {
    // 16 cycles in 256 samples: all energy in bin 16.
    const std::vector<double> signal = sine(1000, 16, 256, 2.0, 0.25);
    const std::vector<double> segment = head(signal, 256);
    struct Case {
        ViewFlags flags;
        std::function<double(std::complex<double>)> expected;
        double peak;
    };
    // At bin 16 the sum is |X| = 2 · 256 / 2 = 256. The magnitude views divide by N and show 1,
    // while the periodogram shows the undivided square, 256² = 65536. The peak also scales the
    // tolerance, so each view is held to the same relative precision.
    const Case cases[] = {
        {MAGNITUDE, [](std::complex<double> x) { return std::abs(x) / 256.0; }, 1.0},
        {PHASE, [](std::complex<double> x) { return std::abs(x) / 256.0; }, 1.0},
        {PERIODOGRAM, [](std::complex<double> x) { return std::norm(x); }, 256.0 * 256.0},
    };
    for (const Case& c : cases) {
        open({channel_of("a", signal, 1000.0)}, c.flags, [](AppConfig& cfg) { cfg.n = 256; });
        const TraceCurve* curve = curve_of(analysis_plot(0));
        // A real signal needs only the bins from 0 to N/2, which makes 256/2 + 1 = 129.
        ASSERT_EQ(curve->y().size(), 129u);
        for (std::size_t k = 0; k < 129; ++k) {
            EXPECT_NEAR(curve->y()[k], c.expected(direct_dft(segment, 256, k)), 1e-9 * c.peak) << k;
            // Bins are 1000/256 Hz apart, so bin 16 lies at 62.5 Hz and the last one at 500 Hz.
            EXPECT_DOUBLE_EQ(curve->x()[k], static_cast<double>(k) * 1000.0 / 256.0);
        }
        EXPECT_NEAR(curve->y()[16], c.peak, 1e-9 * c.peak);
        // The search starts at bin 1 to pass over the constant offset in bin 0. Subtracting
        // begin() still yields the true bin number.
        EXPECT_EQ(std::max_element(curve->y().begin() + 1, curve->y().end()) - curve->y().begin(), 16);
        // Of the three cases, only the one opened with PHASE has a phase plot to look at.
        if (window->view() == TimeFrequencyView::magnitude_phase) {
            const TraceCurve* phase = curve_of(phase_plot(0));
            EXPECT_NEAR(phase->y()[16], -90.0, 1e-9);  // a sine is −i at its bin
            EXPECT_NEAR(phase->y()[0], 0.0, 1e-9);
            EXPECT_EQ(phase_plot(0)->yAxis->range(), QCPRange(-180, 180));
            phase_plot(0)->yAxis->setRange(-10, 10);  // the user zooms; the next frame restores the range
            next()->click();
            EXPECT_EQ(phase_plot(0)->yAxis->range(), QCPRange(-180, 180));
        }
        window->close();
    }
}

// The window computes its lags through a transform, and the test sums the products directly, so
// both must agree to rounding.
TEST_F(TimeFrequencyTest, LagTracesMatchTheDirectSums) {
    const std::vector<double> signal = sine(300, 3, 64, 1.5, 0.75);
    const std::vector<double> segment = head(signal, 64);
    double sum = 0.0;
    for (double v : segment) sum += v;
    open({channel_of("a", signal, 1000.0)}, AUTOCORRELATION, [](AppConfig& c) { c.n = 64; });
    // The engine is twice the window length. With 64 samples padded to 128, a lag of up to 63
    // cannot wrap around and pick up products from the other end.
    EXPECT_EQ(window->engine_length(), 128u);
    const TraceCurve* curve = curve_of(analysis_plot(0));
    ASSERT_EQ(curve->y().size(), 64u);
    // The lags are plain sums, without division by N or by the number of overlapping samples.
    for (std::size_t lag = 0; lag < 64; ++lag) EXPECT_NEAR(curve->y()[lag], direct_lag(segment, lag), 1e-9) << lag;

    named("plotAcovButton")->click();  // autocovariance: every lag lowered by (Σx)² over the engine length
    // Three whole cycles cancel out, so the sum is 64 · 0.75 = 48 and each lag drops by 48² / 128
    // = 18. The divisor is the engine length of 128 and not the 64 samples of the window.
    curve = curve_of(analysis_plot(0));
    for (std::size_t lag = 0; lag < 64; ++lag)
        EXPECT_NEAR(curve->y()[lag], direct_lag(segment, lag) - sum * sum / 128.0, 1e-9) << lag;
    EXPECT_THAT(status(), HasSubstr("  |  autocovariance (DFT 128)  |  lag (samples)  |  "));
}

// A small window makes the axis easy to check in full: eight samples give the lags 0 to 7,
// although the engine works on 16 values.
TEST_F(TimeFrequencyTest, AutocorrelationAtEightUsesAnEngineOfSixteen) {
    open({channel_of("a", ramp(100), 1000.0)}, AUTOCORRELATION, [](AppConfig& c) { c.n = 8; });
    EXPECT_EQ(window->engine_length(), 16u);
    EXPECT_THAT(status(), HasSubstr("autocorrelation (DFT 16)"));
    const TraceCurve* curve = curve_of(analysis_plot(0));
    EXPECT_EQ(curve->x(), (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(analysis_plot(0)->xAxis->range().upper, 7.0);

    named("plotTimeAxisButton")->click();
    EXPECT_EQ(analysis_plot(0)->xAxis->label(), "Lag (s)");
    EXPECT_EQ(time_plot(0)->xAxis->label(), "Time (s)");
    // Both plots switch units with the one button: at 1000 Hz, lag 7 and sample 7 both come to
    // 0.007 s.
    EXPECT_DOUBLE_EQ(curve_of(analysis_plot(0))->x().back(), 0.007);
    EXPECT_DOUBLE_EQ(time_plot(0)->xAxis->range().upper, 0.007);
    EXPECT_THAT(status(), HasSubstr("  |  time (s)  |  autocorrelation (DFT 16)  |  lag (s)  |  "));
}

// The signal has 100 samples and the default window 1024, so the transform works on 924 zeros as
// well.
TEST_F(TimeFrequencyTest, ShortSignalIsZeroPaddedAndDividedByN) {
    const std::vector<double> signal = sine(100, 5, 100);
    open({channel_of("a", signal)});
    const TraceCurve* curve = curve_of(analysis_plot(0));
    // The number of bins follows the window and not the signal: 1024/2 + 1 = 513.
    ASSERT_EQ(curve->y().size(), 513u);
    for (std::size_t k : {0u, 5u, 50u, 512u})
        EXPECT_NEAR(curve->y()[k], std::abs(direct_dft(signal, 1024, k)) / 1024.0, 1e-12) << k;
    EXPECT_EQ(curve_of(time_plot(0))->x().size(), 100u);
    // The time axis still spans the whole window, and the trace ends at sample 99.
    EXPECT_DOUBLE_EQ(time_plot(0)->xAxis->range().upper, 1023.0);
}

// With 7.5 cycles in the window the tone falls between bins 7 and 8 and leaks widely. The choice
// of taper therefore changes the spectrum clearly.
TEST_F(TimeFrequencyTest, ChosenTaperShapesTheSpectrum) {
    const std::vector<double> signal = sine(600, 7.5, 128);
    open({channel_of("a", signal)}, MAGNITUDE, [](AppConfig& c) {
        c.n = 128;
        c.dft_window = "blackman_harris_4";
    });
    const std::vector<double> taper = dsp::build_window("blackman_harris_4", 128);
    std::vector<double> tapered = head(signal, 128);
    // The expected spectrum is divided by N alone, so the taper's own loss of amplitude is not
    // made up for.
    for (std::size_t i = 0; i < tapered.size(); ++i) tapered[i] *= taper[i];
    const TraceCurve* curve = curve_of(analysis_plot(0));
    for (std::size_t k = 0; k <= 64; ++k)
        EXPECT_NEAR(curve->y()[k], std::abs(direct_dft(tapered, 128, k)) / 128.0, 1e-12) << k;
}

// Both views have far more points than pixels: 32769 bins for the magnitude and 65536 lags for the
// autocorrelation.
TEST_F(TimeFrequencyTest, LongTracesAreReducedToPixelColumnsWithTheirPeaks) {
    const std::vector<double> signal = sine(70000, 5000, 65536, 3.0);
    for (ViewFlags view : {MAGNITUDE, AUTOCORRELATION}) {
        open({channel_of("a", signal, 48000.0)}, view, [](AppConfig& c) { c.n = 65536; });
        show_and_lay_out();
        const TraceCurve* curve = curve_of(analysis_plot(0));
        const auto columns = static_cast<std::size_t>(analysis_plot(0)->axisRect()->width());
        // Two points for each column, plus two to spare at the ends. The lower bound below catches
        // a reduction that throws away too much.
        EXPECT_LE(curve->y().size(), 2 * columns + 2);
        EXPECT_GT(curve->y().size(), columns);
        // Uses the engine length the window reports, so the expected peak comes from a transform
        // of the same size, which is longer for the autocorrelation.
        const dsp::FftLookupTable engine(static_cast<std::int64_t>(window->engine_length()));
        const std::vector<double> segment = head(signal, 65536);
        double expected_peak = 0.0;
        // Lag 0 is the sum of squares, which no other lag can exceed, so it is the peak to look
        // for.
        if (view.autocorrelation)
            expected_peak = engine.autocorrelation(segment, 65536).values[0];
        else
            for (double m : engine.magnitude_spectrum(segment).magnitude) expected_peak = std::max(expected_peak, m);
        // The peak must be an actual computed value, not an average over its column.
        EXPECT_DOUBLE_EQ(*std::max_element(curve->y().begin(), curve->y().end()), expected_peak);
        const auto time_columns = static_cast<std::size_t>(time_plot(0)->axisRect()->width());
        EXPECT_LE(curve_of(time_plot(0))->x().size(), 2 * time_columns + 2);
        window->close();
    }
}

// Steps one sample at a time to the very end of the signal. From frame 9 on fewer than four
// samples remain, and in frame 11 just one, yet each frame must give finite values.
TEST_F(TimeFrequencyTest, FallbackTaperDrawsEveryFrameDownToOneSample) {
    open({channel_of("a", sine(12, 1, 12))}, MAGNITUDE, [](AppConfig& c) {
        c.n = 4;
        c.dft_window = "flat_top_zemba";
        c.advance_percent = 25;  // a hop of one sample
    });
    for (int frame = 0; frame < 12; ++frame) {
        const TraceCurve* curve = curve_of(analysis_plot(0));
        // The bin count stays at 4/2 + 1 = 3 however few samples are left, because N does not
        // change.
        ASSERT_EQ(curve->y().size(), 3u) << frame;
        for (double v : curve->y()) EXPECT_TRUE(std::isfinite(v)) << frame;
        EXPECT_EQ(window->start(), frame);
        next()->click();
    }
    // The loop's last click comes when the start is already at sample 11, and the window must stay
    // there.
    EXPECT_THAT(status(), StartsWith("Samples 11\u201311 of 12"));
}

TEST_F(TimeFrequencyTest, ChannelsOfDifferentLengthsAndOddSamples) {
    open({channel_of("short", ramp(1000)), channel_of("long", sine(5000, 3, 1000))});
    // One step is 1% of 1024, cut down to 10 samples, so 200 clicks reach sample 2000. That is
    // beyond the 1000 samples of the first channel, whose two plots must be empty.
    for (int i = 0; i < 200; ++i) next()->click();
    EXPECT_THAT(status(), StartsWith("Samples 2000\u20133023 of 5000  |  N=1024"));
    EXPECT_TRUE(curve_of(time_plot(0))->x().empty());
    EXPECT_TRUE(curve_of(analysis_plot(0))->x().empty());
    EXPECT_EQ(curve_of(time_plot(1))->x().size(), 1024u);
    EXPECT_EQ(curve_of(analysis_plot(1))->y().size(), 513u);
    window->close();

    // NaN and infinite samples, a two-sample channel, no rates, N far beyond every channel.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (ViewFlags view : {MAGNITUDE, PHASE, PERIODOGRAM, AUTOCORRELATION}) {
        // N is larger than both channels, so each segment is mostly padding. With automatic range
        // off, the range boxes need finite limits in spite of the NaN and infinite samples.
        open({channel_of("gaps", {1.0, nan, 2.0, inf, -inf, 3.0}), channel_of("pair", {0.5, -0.5})}, view,
             [](AppConfig& c) {
                 c.n = 65536;
                 c.auto_range = false;
                 c.discrete_dft = true;
             });
        show_and_lay_out();
        while (window->start() < 5) next()->click();
        // One more click at the last sample must leave the start where it is.
        next()->click();
        EXPECT_THAT(status(), StartsWith("Samples 5\u20135 of 6  |  N=65536"));
        EXPECT_TRUE(std::isfinite(value_box(0)->value()));
        window->close();
    }
}

}  // namespace
}  // namespace tavrel::testing
