/*
 * Builds channels with predictable samples and gives the time-domain window tests a fixture that
 * opens a window and reaches its controls and drawings. A test passes channels to open(), which
 * stores the window that plots() and type_n() work on, so open() has to come first. plots(),
 * curves() and markers() search the widget tree anew at each call, so their results fit the
 * arrangement of that moment and go stale after a layout change. type_n() drives the N box through
 * real keyboard focus, unlike tests that set a value directly.
 */
#pragma once
// Shared helpers of the time-domain window tests: channels, and the controls and plots of the
// time-domain window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "gui_plot_window_support.h"
#include "plots/common/trace.h"
#include "plots/time_domain/plot_window.h"
#include "signals/plot_channels.h"

namespace tavrel::testing {

// A channel without a given rate has an empty fs, which is how tests ask for a signal of unknown
// sampling rate.
inline PlotChannel channel_of(const std::string& name, std::vector<double> values, std::optional<double> fs = {},
                              const std::string& file_name = "run.h5") {
    PlotChannel channel;
    channel.path = "/data/" + file_name;
    channel.file_name = file_name;
    channel.name = name;
    // The count is read here because the move into the array below leaves values without its
    // samples.
    channel.n_samples = values.size();
    channel.dtype = "float64";
    channel.array = kaldex::Array::from_doubles(std::move(values));
    channel.fs = fs;
    return channel;
}

// Each value equals its own index, so a drawn y also tells which sample it came from.
inline std::vector<double> ramp(std::size_t n) {
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = static_cast<double>(i);
    return values;
}

inline std::vector<double> constant(std::size_t n, double value) {
    return std::vector<double>(n, value);
}

/// A main window as the plot window's parent, so that the window reads its configuration.
class TimeDomainTest : public PlotWindowTest<TimeDomainPlotWindow> {
  protected:
    TimeDomainPlotWindow* open(std::vector<PlotChannel> channels, const std::function<void(AppConfig&)>& adjust = {}) {
        // The change has to reach the host's configuration before the window is constructed. The
        // configuration belongs to the host, so a setting made for one window is still there for
        // the next one opened in the same test.
        if (adjust) adjust(host->config());
        window = new TimeDomainPlotWindow(std::move(channels), host.get());
        return window;
    }

    // Controls are looked up by the exact strings the window gives them, so a change of wording
    // there must be repeated here.
    QToolButton* halve() const { return button("Halve the time window length"); }
    QToolButton* doubler() const { return button("Double the time window length"); }
    QToolButton* next() const { return button("Next window"); }
    QToolButton* previous() const { return button("Previous window"); }
    QToolButton* sliding() const { return button("Toggle sliding window (off = static)"); }
    QToolButton* auto_range() const { return button("Automatic vertical dynamic range"); }
    QToolButton* gain_plus() const { return named("plotGainPlusButton"); }
    QToolButton* gain_minus() const { return named("plotGainMinusButton"); }
    QToolButton* zoom() const { return named("plotZoomButton"); }

    QSpinBox* n_box() const { return spin("Window length in samples (x-axis). Press Enter to apply."); }
    QSpinBox* advance() const {
        return spin("Static-window advance as a percent of number of samples (default 1% of window)");
    }
    QSpinBox* gain() const {
        return spin("Vertical range step as a percent of the signal's original dynamic range (default 20%)");
    }
    QDoubleSpinBox* value_min() const { return value_box(0); }
    QDoubleSpinBox* value_max() const { return value_box(1); }
    /// The first visible sample, as the status line reports it.
    long long shown_start() const {
        // "Samples " is 8 characters long, and stoll stops at the dash after the first number:
        // "Samples 400–599 of 1000" gives 400. Any other status line gives -1, which no real start
        // can equal.
        const std::string line = status();
        return line.rfind("Samples ", 0) == 0 ? std::stoll(line.substr(8)) : -1;
    }

    /// The plots now shown, top to bottom.
    std::vector<QCustomPlot*> plots() const {
        std::vector<QCustomPlot*> result;
        // Several stacked plots sit in a splitter, while a single plot is found without one.
        QWidget* host_widget = window->centralWidget();
        if (auto* splitter = host_widget->findChild<QSplitter*>()) {
            for (int i = 0; i < splitter->count(); ++i)
                result.push_back(qobject_cast<QCustomPlot*>(splitter->widget(i)));
        } else {
            result.push_back(host_widget->findChild<QCustomPlot*>());
        }
        return result;
    }
    /// The line items and the markers, in channel order.
    std::vector<TraceCurve*> curves() const {
        // TraceCurve is picked out by cast, because the marker graphs are plottables of the same
        // plot. The order is by plot first, then by insertion within the plot.
        std::vector<TraceCurve*> result;
        for (QCustomPlot* p : plots())
            for (int i = 0; i < p->plottableCount(); ++i)
                if (auto* c = qobject_cast<TraceCurve*>(p->plottable(i))) result.push_back(c);
        return result;
    }
    // graphCount() counts QCPGraph items alone, so no cast is needed to leave the curves out.
    std::vector<QCPGraph*> markers() const {
        std::vector<QCPGraph*> result;
        for (QCustomPlot* p : plots())
            for (int i = 0; i < p->graphCount(); ++i) result.push_back(p->graph(i));
        return result;
    }

    /// Types text into the N box and ends with Enter or by moving the focus away.
    void type_n(const QString& text, bool press_enter);
};

inline void TimeDomainTest::type_n(const QString& text, bool press_enter) {
    // Focus and key events reach the box reliably only in an active window, so the window is shown
    // and awaited first.
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    QSpinBox* box = n_box();
    box->setFocus();
    // With the old number selected, the typed text replaces it instead of being added to it.
    box->selectAll();
    QTest::keyClicks(box, text);
    if (press_enter)
        QTest::keyClick(box, Qt::Key_Return);
    else
        speed()->setFocus();  // the focus leaves the box: editing finished
    QCoreApplication::processEvents();
}

}  // namespace tavrel::testing
