// Frame times of the time–frequency window: one step of the segment ("Next window"), the analysis
// of every channel and the painting of every plot through the event loop, as a user sees it, for
// each view, channel count and window length (median and 95th percentile); then the frame rate
// reached while sliding at 200 hops/s. The platform is offscreen unless QT_QPA_PLATFORM names
// another. "frames" as the argument times the eight-channel N = 4096 frames alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "app/main_window.h"
#include "frame_timer.h"
#include "plots/time_frequency/magnitude_window.h"

namespace {

using tavrel::TimeFrequencyMagnitudeWindow;

// Long enough for the longest slide: at N = 65536 a hop is 655 samples by the rounding in
// time_sliding, so 400 hops in two seconds cover 262,000 samples, and with the window itself
// 327,536 are needed. A larger N or a longer slide needs a longer signal.
constexpr std::size_t SIGNAL_LENGTH = 400'000;
constexpr double FS = 48'000.0;

struct View {
    const char* name;
    bool phase;
    bool periodogram;
    bool autocorrelation;
};

// main picks the view for the sliding runs by position, VIEWS[1], so reordering these rows changes
// what is measured there.
constexpr View VIEWS[] = {{"magnitude", false, false, false},
                          {"magnitude+phase", true, false, false},
                          {"periodogram", false, true, false},
                          {"autocorrelation", false, false, true}};

// Seeding with k gives each channel its own noise but repeats it on the next run, so runs compare
// equal data. The tone rises by 100 Hz per channel, from 440 Hz at k = 0 to 1140 Hz at k = 7.
tavrel::PlotChannel noisy_sine(int k) {
    std::mt19937 random(static_cast<unsigned>(k));
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<double> values(SIGNAL_LENGTH);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] =
            std::sin(2.0 * std::numbers::pi * (440.0 + 100.0 * k) * static_cast<double>(i) / FS) + noise(random);
    tavrel::PlotChannel channel;
    channel.file_name = "bench.h5";
    channel.name = "ch" + std::to_string(k);
    // Read before values is moved from below, after which its size can't be relied on.
    channel.n_samples = values.size();
    channel.dtype = "float64";
    channel.array = kaldex::Array::from_doubles(std::move(values));
    channel.fs = FS;
    return channel;
}

// The tooltip must match exactly, otherwise the result is null. Callers click it without a check,
// so the texts here have to follow the window's own tooltips.
QToolButton* button_with_tip(QWidget* window, const QString& tip) {
    for (auto* b : window->findChildren<QToolButton*>())
        if (b->toolTip() == tip) return b;
    return nullptr;
}

std::unique_ptr<TimeFrequencyMagnitudeWindow> open(tavrel::MainWindow& host, const View& view, int channels,
                                                   long long n) {
    // The window length reaches the window only through the shared host's configuration, so it is
    // set before the window is built.
    host.config().n = n;
    std::vector<tavrel::PlotChannel> selection;
    for (int k = 0; k < channels; ++k) selection.push_back(noisy_sine(k));
    auto window = std::make_unique<TimeFrequencyMagnitudeWindow>(selection, view.phase, view.periodogram,
                                                                 view.autocorrelation, &host);
    // The unique_ptr owns the window; with this attribute on, Qt would delete it on close as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // Handles the events that showing the window queues, so they don't fall into the first timed
    // step.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return window;
}

// The step alone (segment, analyses, traces, ranges) and the step until every plot has painted.
void time_frames(tavrel::MainWindow& host, const View& view, int channels, long long n) {
    auto window = open(host, view, channels, n);
    QToolButton* next = button_with_tip(window.get(), "Next window");
    const int frames = n >= 16384 ? 20 : 60;
    std::vector<double> redraw_ms;
    for (int f = 0; f < 5; ++f) {
        QElapsedTimer clock;
        clock.start();
        next->click();
        // Read before processEvents, so painting left to the event loop stays out of the step
        // time.
        redraw_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    std::vector<QWidget*> plots;
    for (QCustomPlot* plot : window->findChildren<QCustomPlot*>()) plots.push_back(plot);
    // Two warm-up frames are dropped. With 20 frames the 95th percentile is the 19th fastest, with
    // 60 the 57th.
    const bench::FrameTimes frame = bench::frame_times(bench::time_frames(plots, frames, 2, [next] { next->click(); }));
    std::printf(
        "%dx%d  %-16s %2d ch  N=%-6lld  step %6.2f ms  frame %6.2f ms median %6.2f ms p95 %6.2f ms max"
        "  cpu %6.2f ms\n",
        window->width(), window->height(), view.name, channels, n, bench::percentile(redraw_ms, 0.5), frame.median_ms,
        frame.p95_ms, frame.max_ms, frame.cpu_median_ms);
    std::fflush(stdout);
}

// Frames drawn and hops made in two seconds of sliding at 200 hops/s.
void time_sliding(tavrel::MainWindow& host, const View& view, int channels, long long n) {
    auto window = open(host, view, channels, n);
    for (auto* box : window->findChildren<QSpinBox*>())
        if (box->suffix() == " hops/s") box->setValue(200);
    auto* plots = window->findChildren<QCustomPlot*>().front();
    int frames = 0;
    // Only the first plot is counted, so the rate doesn't grow with the number of channels.
    QObject::connect(plots, &QCustomPlot::afterReplot, [&frames] { ++frames; });
    const long long start = window->start();
    button_with_tip(window.get(), "Toggle sliding window (off = static)")->click();
    constexpr int SECONDS = 2;
    QEventLoop loop;
    QTimer::singleShot(SECONDS * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // One hop is 1 % of N, at least one sample: 10 for N = 1024, 41 for 4096. Advancing 16,400
    // samples at N = 4096 thus prints 16,400 / 41 / 2 = 200 hops/s.
    const long long hop = std::max(1LL, std::llround(static_cast<double>(n) / 100.0));
    std::printf("sliding %-16s %d ch  N=%-6lld  %6.1f frames/s  %6.1f hops/s (asked 200)\n", view.name, channels, n,
                frames / double(SECONDS), static_cast<double>(window->start() - start) / hop / SECONDS);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which reads QT_QPA_PLATFORM when it is constructed.
    bench::use_desktop_sized_offscreen_screen();
    QApplication app(argc, argv);
    tavrel::MainWindow host;
    std::printf("time-frequency window, step to painted frame (%s platform)\n",
                qPrintable(QGuiApplication::platformName()));
    if (argc > 1 && std::string(argv[1]) == "frames") {
        for (const View& view : VIEWS) time_frames(host, view, 8, 4096);
        return 0;
    }
    for (const View& view : VIEWS)
        for (int channels : {1, 4, 8})
            for (long long n : {1024LL, 4096LL, 16384LL, 65536LL}) time_frames(host, view, channels, n);
    for (int channels : {1, 8})
        for (long long n : {1024LL, 4096LL, 65536LL}) time_sliding(host, VIEWS[1], channels, n);
    return 0;
}
