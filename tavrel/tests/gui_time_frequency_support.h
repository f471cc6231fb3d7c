/*
 * Builds a time–frequency window on the fixture's host and finds its controls the way a user does,
 * by tool tip, text or object name. A test calls open first, since the plot finders and the
 * buttons work on the window it stores. Plots are found by walking the splitters afresh on each
 * call, so indices follow the current layout. The plot finders turn a channel number into a
 * position in that walk.
 */
#pragma once
// Shared helpers of the time–frequency window tests: a host main window, the four views and
// ways to reach the controls and plots the user sees.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "app/main_window.h"
#include "gui_time_domain_support.h"
#include "plots/common/trace.h"
#include "plots/time_frequency/magnitude_window.h"

namespace tavrel::testing {

// The field order matters: the constants below fill the flags by position.
struct ViewFlags {
    bool phase = false;
    bool periodogram = false;
    bool autocorrelation = false;
};

inline constexpr ViewFlags MAGNITUDE{};
inline constexpr ViewFlags PHASE{true, false, false};
inline constexpr ViewFlags PERIODOGRAM{false, true, false};
inline constexpr ViewFlags AUTOCORRELATION{false, false, true};

/// amplitude · sin(2π·cycles·i/period) for i = 0 … count−1.
inline std::vector<double> sine(std::size_t count, double cycles, std::size_t period, double amplitude = 1.0,
                                double offset = 0.0) {
    // Entry i is offset plus the sine. With cycles 4 and period 1024, entry 64 is a quarter turn
    // (4 · 64 / 1024 = 0.25), so it equals offset + amplitude.
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = offset + amplitude * std::sin(2.0 * std::numbers::pi * cycles * static_cast<double>(i) /
                                                  static_cast<double>(period));
    return values;
}

class TimeFrequencyTest : public PlotWindowTest<TimeFrequencyMagnitudeWindow> {
  protected:
    TimeFrequencyMagnitudeWindow* open(std::vector<PlotChannel> channels, ViewFlags view = MAGNITUDE,
                                       const std::function<void(AppConfig&)>& adjust = {}) {
        // adjust must run before the constructor, so that the window already starts from the
        // changed settings.
        if (adjust) adjust(host->config());
        window = new TimeFrequencyMagnitudeWindow(std::move(channels), view.phase, view.periodogram,
                                                  view.autocorrelation, host.get());
        return window;
    }

    QToolButton* halve() const { return button("Halve the FFT window length"); }
    QToolButton* doubler() const { return button("Double the FFT window length"); }
    QToolButton* next() const { return button("Next window"); }
    QToolButton* sliding() const { return text_button("Sliding"); }
    QToolButton* auto_range() const { return text_button("Auto range"); }
    QToolButton* grid() const { return text_button("Grid"); }
    QToolButton* windowing() const { return text_button("Signal windowing"); }
    QLabel* n_label() const { return toolbar()->findChild<QLabel*>("plotWindowLengthLabel"); }
    QSpinBox* advance() const { return spin("Window advance as a percent of N (default 1% of window)"); }
    QMenu* window_menu() const { return windowing()->menu(); }

    /// Every plot, in the order time, analysis[, phase] per channel.
    std::vector<QCustomPlot*> all_plots() const {
        std::vector<QCustomPlot*> result;
        // Direct children only, so that the outer splitter is found and not one nested inside it.
        auto* outer = window->centralWidget()->findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = 0; i < outer->count(); ++i) {
            // A plot lying directly in the outer splitter counts as one entry; anything else is
            // taken to be an inner splitter whose plots follow in order.
            if (auto* plot = qobject_cast<QCustomPlot*>(outer->widget(i))) {
                result.push_back(plot);
                continue;
            }
            auto* inner = qobject_cast<QSplitter*>(outer->widget(i));
            for (int j = 0; j < inner->count(); ++j) result.push_back(qobject_cast<QCustomPlot*>(inner->widget(j)));
        }
        return result;
    }
    std::size_t plots_per_channel() const { return window->view() == TimeFrequencyView::magnitude_phase ? 3 : 2; }
    QCustomPlot* time_plot(std::size_t i) const { return all_plots()[i * plots_per_channel()]; }
    QCustomPlot* analysis_plot(std::size_t i) const { return all_plots()[i * plots_per_channel() + 1]; }
    // Valid only in the magnitude and phase view. With two plots per channel, phase_plot(0) would
    // be index 2, which is the next channel's time plot or past the end.
    QCustomPlot* phase_plot(std::size_t i) const { return all_plots()[i * plots_per_channel() + 2]; }
    static TraceCurve* curve_of(QCustomPlot* plot) {
        // Takes the first TraceCurve and gives null when the plot has none, so callers that
        // dereference the result rely on one being there.
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto* c = qobject_cast<TraceCurve*>(plot->plottable(i))) return c;
        return nullptr;
    }
    static QCPGraph* markers_of(QCustomPlot* plot) { return plot->graph(0); }
};

}  // namespace tavrel::testing
