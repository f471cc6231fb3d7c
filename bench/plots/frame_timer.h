#pragma once
// The time a user waits for one frame of a plot window: from the step (a click) until every plot
// of the window has painted itself into the window's backing store, through the event loop as in
// the application, queued replots included.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ctime>
#include <vector>

namespace bench {

/// Unless QT_QPA_PLATFORM names a platform: the offscreen one with a 2560 × 1600 screen, so that
/// windows open at their configured size as on a desktop (its default screen is 800 × 600).
inline void use_desktop_sized_offscreen_screen() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const QString path = QDir::temp().filePath("tavrel_bench_offscreen_screen.json");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 2560, "height": 1600,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
}

/// Counts the paint events of a set of widgets.
class PaintWatch : public QObject {
  public:
    explicit PaintWatch(const std::vector<QWidget*>& widgets) : _painted(widgets.size(), false) {
        for (QWidget* w : widgets) {
            _widgets.push_back(w);
            w->installEventFilter(this);
        }
    }
    void reset() { std::fill(_painted.begin(), _painted.end(), false); }
    bool all_painted() const {
        return std::all_of(_painted.begin(), _painted.end(), [](bool p) { return p; });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (std::size_t i = 0; i < _widgets.size(); ++i)
                if (_widgets[i] == watched) _painted[i] = true;
        return false;
    }

  private:
    std::vector<QWidget*> _widgets;
    std::vector<bool> _painted;
};

struct FrameTimes {
    double median_ms = 0.0;
    double p95_ms = 0.0;
    double max_ms = 0.0;
    double cpu_median_ms = 0.0;  // the GUI thread's own time: what the frame costs without the load around it
};

/// Wall-clock and GUI-thread milliseconds of each frame.
struct FrameSamples {
    std::vector<double> wall_ms;
    std::vector<double> cpu_ms;
};

inline double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(rank, values.size() - 1)];
}

inline FrameTimes frame_times(const FrameSamples& s) {
    return {percentile(s.wall_ms, 0.5), percentile(s.wall_ms, 0.95),
            *std::max_element(s.wall_ms.begin(), s.wall_ms.end()), percentile(s.cpu_ms, 0.5)};
}

/// Milliseconds from step() until every watched widget has painted; warm-up frames first.
template <class Step>
FrameSamples time_frames(const std::vector<QWidget*>& widgets, int frames, int warm_up, Step&& step) {
    PaintWatch watch(widgets);
    FrameSamples samples;
    for (int f = 0; f < warm_up + frames; ++f) {
        QCoreApplication::processEvents();  // nothing of the last frame left pending
        watch.reset();
        QElapsedTimer clock;
        clock.start();
        const double cpu_start = thread_cpu_ms();
        step();
        while (!watch.all_painted() && clock.elapsed() < 5000) QCoreApplication::processEvents();
        if (f < warm_up) continue;
        samples.wall_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        samples.cpu_ms.push_back(thread_cpu_ms() - cpu_start);
    }
    return samples;
}

}  // namespace bench
