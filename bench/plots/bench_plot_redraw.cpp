// Frame times of the time-domain window: each frame steps the window by one hop ("Next window")
// and lasts until every plot has painted through the event loop, as a user sees it; median, 95th
// percentile and worst frame. Also the rate reached while sliding at 200 hops/s. The platform is
// offscreen unless QT_QPA_PLATFORM names another (xvfb-run with QT_QPA_PLATFORM=xcb).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "frame_timer.h"
#include "plots/time_domain/plot_window.h"

namespace {

using tavrel::PlotChannel;
using tavrel::TimeDomainPlotWindow;

constexpr int FRAMES = 60;

// Room for every frame to step by a hop (1 % of n) past the first window.
std::size_t room_for_frames(std::size_t n) {
    return n + n / 100 * (FRAMES + 20);
}

PlotChannel make_channel(std::size_t n, std::size_t k, bool int16) {
    PlotChannel channel;
    channel.file_name = "bench.h5";
    channel.name = "ch" + std::to_string(k);
    channel.n_samples = n;
    if (int16) {
        std::vector<std::int16_t> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = static_cast<std::int16_t>(10000 * std::sin(0.001 * static_cast<double>(i) * (1 + k)) +
                                             (i * 7919 % 201));
        channel.dtype = "int16";
        channel.array = kaldex::Array::from_vector(kaldex::DType::Int16, std::move(v));
    } else {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i)
            v[i] = std::sin(0.001 * static_cast<double>(i) * (1 + k)) + 0.01 * static_cast<double>(i * 7919 % 201);
        channel.dtype = "float64";
        channel.array = kaldex::Array::from_doubles(std::move(v));
    }
    channel.fs = 1000.0;
    return channel;
}

template <class T>
T* by_tip(QWidget* window, const char* tip) {
    for (T* w : window->findChildren<T*>())
        if (w->toolTip() == tip) return w;
    return nullptr;
}

QList<QCustomPlot*> current_plots(QMainWindow* window) {
    return window->centralWidget()->findChildren<QCustomPlot*>();
}

// The window's own redraw step (segment, traces, ranges) alone, before any painting.
double median_redraw_step_ms(QToolButton* next) {
    std::vector<double> ms;
    for (int f = 0; f < 5; ++f) {
        const auto t0 = std::chrono::steady_clock::now();
        next->click();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        QCoreApplication::processEvents();
    }
    return bench::percentile(ms, 0.5);
}

bench::FrameTimes measure_frames(TimeDomainPlotWindow& window) {
    QToolButton* next = by_tip<QToolButton>(&window, "Next window");
    std::vector<QWidget*> plots;
    for (QCustomPlot* plot : current_plots(&window)) plots.push_back(plot);
    return bench::frame_times(bench::time_frames(plots, FRAMES, 3, [next] { next->click(); }));
}

// Steps and finished renders per second while sliding at 200 hops/s, from the first sample
// for two seconds or until sliding reaches the end and switches itself off.
void measure_sliding(TimeDomainPlotWindow& window) {
    by_tip<QSpinBox>(&window, "Sliding speed: window hops per second")->setValue(200);
    QToolButton* previous = by_tip<QToolButton>(&window, "Previous window");
    for (int f = 0; f < 2 * FRAMES; ++f) previous->click();
    int steps = 0;
    int renders = 0;
    QObject::connect(window.statusBar(), &QStatusBar::messageChanged, [&] { ++steps; });
    QCustomPlot* plot = current_plots(&window).front();
    QObject::connect(plot, &QCustomPlot::afterReplot, [&] { ++renders; });
    QToolButton* sliding = by_tip<QToolButton>(&window, "Toggle sliding window (off = static)");
    QEventLoop loop;
    QObject::connect(sliding, &QToolButton::toggled, &loop, [&](bool on) {
        if (!on) loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    sliding->click();
    loop.exec();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    if (sliding->isChecked()) sliding->click();
    std::printf("    sliding at 200 hops/s: %.0f steps/s, %.0f renders/s over %.2f s\n", steps / seconds,
                renders / seconds, seconds);
}

void run_case(std::size_t channels, std::size_t n, std::size_t length, bool discrete, bool int16, bool sliding) {
    std::vector<PlotChannel> list;
    for (std::size_t k = 0; k < channels; ++k) list.push_back(make_channel(length, k, int16));
    TimeDomainPlotWindow window(std::move(list));
    QSpinBox* n_box = by_tip<QSpinBox>(&window, "Window length in samples (x-axis). Press Enter to apply.");
    n_box->setValue(static_cast<int>(n));
    emit n_box->findChild<QLineEdit*>()->returnPressed();
    if (discrete) by_tip<QToolButton>(&window, "Toggle continuous / discrete waveform")->click();
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const bench::FrameTimes frames = measure_frames(window);
    const double redraw_ms = median_redraw_step_ms(by_tip<QToolButton>(&window, "Next window"));
    std::printf(
        "  %dx%d  %2zu ch  N=%-9zu %-10s %-6s  %7.2f ms median  %7.2f ms p95  %7.2f ms max"
        "  (cpu %.2f ms, redraw step %.2f ms)\n",
        window.width(), window.height(), channels, n, discrete ? "discrete" : "continuous", int16 ? "int16" : "f64",
        frames.median_ms, frames.p95_ms, frames.max_ms, frames.cpu_median_ms, redraw_ms);
    std::fflush(stdout);
    if (sliding) measure_sliding(window);
    window.close();
}

}  // namespace

int main(int argc, char** argv) {
    bench::use_desktop_sized_offscreen_screen();
    QApplication app(argc, argv);
    // "large" runs only the two large cases and the sliding rates.
    const bool large_only = argc > 1 && std::string(argv[1]) == "large";
    if (argc > 1 && std::string(argv[1]) == "slide") {  // the sliding rate alone, on a small window
        run_case(1, 1024, 1'000'000, false, false, true);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "stacked") {  // the frame times of 16 stacked plots alone
        run_case(16, 1'000'000, room_for_frames(1'000'000), false, false, false);
        return 0;
    }
    std::printf("time-domain window, step to painted frame (%s platform, %d frames)\n",
                qPrintable(QGuiApplication::platformName()), FRAMES);
    if (!large_only)
        for (const std::size_t channels : {1u, 4u, 16u})
            for (const std::size_t n : {1024u, 16384u, 131072u, 1000000u})
                for (const bool discrete : {false, true})
                    run_case(channels, n, room_for_frames(n), discrete, false, false);
    std::printf("sliding, 16 stacked channels of 1,000,000 visible samples\n");
    run_case(16, 1'000'000, room_for_frames(1'000'000), false, false, true);
    std::printf("one channel of 50,000,000 visible samples (int16 storage)\n");
    run_case(1, 50'000'000, room_for_frames(50'000'000), false, true, true);
    run_case(1, 50'000'000, room_for_frames(50'000'000), true, true, false);
    return 0;
}
