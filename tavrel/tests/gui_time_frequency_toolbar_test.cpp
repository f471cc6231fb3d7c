// The toolbar of the time–frequency window: window length and engine, tool tips that follow the
// state, the window-kind menu, the axes, sliding, the manual y range, dragging and closing.
#include <QActionGroup>
#include <QPointer>
#include <QSignalSpy>

#include <gmock/gmock.h>

#include "gui_time_frequency_support.h"

namespace tavrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST_F(TimeFrequencyTest, HalvingAndDoublingStopAtTheLimitsAndRebuildTheEngine) {
    // Both views go through the same steps because the autocorrelation view runs a DFT twice as
    // long as the window: N = 4 gives an engine length of 8 there and 4 for the magnitude view.
    for (ViewFlags view : {MAGNITUDE, AUTOCORRELATION}) {
        const std::size_t factor = view.autocorrelation ? 2 : 1;
        open({channel_of("a", ramp(500))}, view, [](AppConfig& c) { c.n = 8; });
        halve()->click();
        EXPECT_EQ(window->window_length(), 4);
        EXPECT_EQ(window->engine_length(), 4 * factor);
        EXPECT_EQ(n_label()->text(), "4");
        // 4 is the shortest window, so the button is disabled there instead of ignoring a click.
        EXPECT_FALSE(halve()->isEnabled());
        // 1% of 4 samples is 0.04, yet the hop is 1: a step moves by at least one sample.
        EXPECT_THAT(status(), HasSubstr("  |  N=4  |  hop=1 (1% of N)"));
        // Two clicks take N from 4 through 8 to 16, which also shows that doubling works again
        // after the lower limit was reached.
        doubler()->click();
        doubler()->click();
        EXPECT_EQ(window->window_length(), 16);
        EXPECT_EQ(window->engine_length(), 16 * factor);
        // A 16-point magnitude spectrum keeps its 16 / 2 + 1 = 9 one-sided coefficients, while the
        // autocorrelation shows one value for each of 16 lags.
        EXPECT_EQ(curve_of(analysis_plot(0))->y().size(), view.autocorrelation ? 16u : 9u);
        window->close();

        // The upper limit is 65536. The limit applies to N and not to the engine, which reaches
        // 131072 in the autocorrelation view.
        open({channel_of("a", ramp(500))}, view, [](AppConfig& c) { c.n = 65536; });
        EXPECT_FALSE(doubler()->isEnabled());
        EXPECT_TRUE(halve()->isEnabled());
        EXPECT_EQ(window->engine_length(), 65536 * factor);
        halve()->click();
        EXPECT_EQ(window->engine_length(), 32768 * factor);
        EXPECT_EQ(n_label()->text(), "32768");
        EXPECT_TRUE(doubler()->isEnabled());
        window->close();
    }
}

TEST_F(TimeFrequencyTest, DisplayTogglesUpdateTheirToolTips) {
    open({channel_of("a", ramp(500))});
    QToolButton* names = named("plotNameButton");
    EXPECT_EQ(names->toolTip(), "Hide signal name");
    names->click();
    EXPECT_EQ(names->toolTip(), "Show signal name");
    // The name is shown through the legend, so the one button has to reach each plot, not just the
    // time plots.
    for (QCustomPlot* plot : all_plots()) EXPECT_FALSE(plot->legend->visible());

    QToolButton* mode = named("plotModeButton");
    EXPECT_EQ(mode->toolTip(), "Toggle continuous / discrete waveform");
    mode->click();
    EXPECT_EQ(mode->toolTip(), "Discrete samples (click for continuous line)");
    // In discrete mode the curve joins its points in pairs, which draws separate stems, and the
    // marker graph adds the dots on top.
    EXPECT_EQ(curve_of(time_plot(0))->connect(), TraceCurve::Connect::Pairs);
    EXPECT_TRUE(markers_of(time_plot(0))->visible());
    mode->click();
    EXPECT_EQ(mode->toolTip(), "Continuous line (click for discrete samples)");
    EXPECT_FALSE(markers_of(time_plot(0))->visible());

    QToolButton* dft = named("plotDftButton");
    dft->click();
    EXPECT_EQ(dft->toolTip(), "Discrete DFT magnitude (click for continuous spectrum)");
    EXPECT_EQ(curve_of(analysis_plot(0))->connect(), TraceCurve::Connect::Pairs);
    EXPECT_EQ(markers_of(analysis_plot(0))->scatterStyle().size(), 5.0);  // 513 coefficients
    // The first word describes the time trace, which the second click on the mode button set back
    // to continuous. Only the DFT is discrete, so the two modes are independent.
    EXPECT_THAT(status(), HasSubstr("  |  continuous  |  DFT discrete  |  "));

    grid()->click();
    for (QCustomPlot* plot : all_plots()) EXPECT_FALSE(plot->xAxis->grid()->visible());
    host->config().grid_alpha = 0.8;  // read again at the next toggle
    grid()->click();
    for (QCustomPlot* plot : all_plots()) {
        EXPECT_TRUE(plot->yAxis->grid()->visible());
        EXPECT_NEAR(plot->yAxis->grid()->pen().color().alphaF(), 0.8, 0.01);
    }
}

TEST_F(TimeFrequencyTest, AutocovarianceToggleRenamesPlotsTitleAndTips) {
    open({channel_of("a", ramp(500))}, AUTOCORRELATION);
    QToolButton* acov = named("plotAcovButton");
    EXPECT_EQ(acov->toolTip(), "Autocorrelation (click for autocovariance: X[0] = 0 before IDFT)");
    // This view has lags on its analysis axis and no frequencies, so the unit button does not
    // exist and the lookup gives null.
    EXPECT_EQ(named("plotFreqAxisButton"), nullptr);
    acov->click();
    EXPECT_EQ(acov->toolTip(), "Autocovariance (click for autocorrelation)");
    EXPECT_EQ(analysis_plot(0)->yAxis->label(), "C(\u03c4)");
    EXPECT_THAT(window->windowTitle().toStdString(), StartsWith("Time \u2013 autocovariance \u2014 "));
    EXPECT_EQ(named("plotDftButton")->toolTip(), "Continuous autocovariance (click for discrete coefficients)");
    // 2048 is twice the window length of 1024. Switching to autocovariance changes the name but
    // keeps the DFT length.
    EXPECT_THAT(status(), HasSubstr("autocovariance (DFT 2048)"));
    acov->click();
    EXPECT_EQ(analysis_plot(0)->yAxis->label(), "R(\u03c4)");
    EXPECT_THAT(window->windowTitle().toStdString(), StartsWith("Time \u2013 autocorrelation \u2014 "));
}

TEST_F(TimeFrequencyTest, FrequencyAxisCyclesThroughItsThreeUnits) {
    // Only the first channel has a sampling rate. Together they show that the unit is chosen for
    // the whole window but falls back to the coefficient index for a channel that cannot be shown
    // in Hz.
    open({channel_of("a", ramp(2000), 1000.0), channel_of("b", ramp(2000))}, PHASE);
    QToolButton* axis = named("plotFreqAxisButton");
    struct Step {
        const char* tip;
        const char* label_with_rate;
        const char* label_without_rate;
        double upper_with_rate;
        double upper_without_rate;
        const char* status_name;
    };
    // With N = 1024 the axis ends at half the rate, 1000 / 2 = 500 Hz, or at coefficient 1024 / 2
    // = 512, or at 0.5 when normalized. The last row repeats the first to prove that three clicks
    // close the cycle.
    const Step steps[] = {
        {"DFT frequency axis: Frequency (Hz). Click for coefficient index.", "Frequency (Hz)", "Coefficient index",
         500.0, 512.0, "Hz"},
        {"DFT frequency axis: Coefficient index. Click for normalized frequency.", "Coefficient index",
         "Coefficient index", 512.0, 512.0, "coefficient index"},
        {"DFT frequency axis: Normalized frequency. Click for frequency (hz).", "Normalized frequency",
         "Normalized frequency", 0.5, 0.5, "normalized (0\u20130.5)"},
        {"DFT frequency axis: Frequency (Hz). Click for coefficient index.", "Frequency (Hz)", "Coefficient index",
         500.0, 512.0, "Hz"},
    };
    for (const Step& s : steps) {
        // Names the row in failure messages, since each row runs the same checks.
        SCOPED_TRACE(s.status_name);
        EXPECT_EQ(axis->toolTip().toStdString(), s.tip);
        EXPECT_EQ(analysis_plot(0)->xAxis->label().toStdString(), s.label_with_rate);
        EXPECT_EQ(phase_plot(0)->xAxis->label().toStdString(), s.label_with_rate);
        EXPECT_EQ(analysis_plot(1)->xAxis->label().toStdString(), s.label_without_rate);
        EXPECT_DOUBLE_EQ(analysis_plot(0)->xAxis->range().upper, s.upper_with_rate);
        EXPECT_DOUBLE_EQ(phase_plot(0)->xAxis->range().upper, s.upper_with_rate);
        EXPECT_DOUBLE_EQ(analysis_plot(1)->xAxis->range().upper, s.upper_without_rate);
        EXPECT_THAT(status(), HasSubstr(std::string("  |  FFT magnitude+phase  |  ") + s.status_name + "  |  "));
        // Moves on to the unit the next row expects, so the rows must stay in the order of the
        // cycle.
        axis->click();
    }
}

TEST_F(TimeFrequencyTest, WindowMenuOffersEveryKindOnceAndIgnoresTheKindInUse) {
    // 10.5 cycles per 1024 samples fall between coefficients 10 and 11, so the energy spreads over
    // many coefficients and a change of window kind clearly changes the curve.
    open({channel_of("a", sine(500, 10.5, 1024))});
    QMenu* menu = window_menu();
    EXPECT_EQ(windowing()->popupMode(), QToolButton::InstantPopup);
    const QList<QAction*> actions = menu->actions();
    // The header line and the separator come before the kinds, so kind i is action i + 2
    // throughout this test.
    ASSERT_EQ(actions.size(), 2 + static_cast<qsizetype>(dsp::WINDOW_TYPES.size()));
    EXPECT_EQ(actions[0]->text(), "In use: Rectangular");
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    for (std::size_t i = 0; i < dsp::WINDOW_TYPES.size(); ++i) {
        QAction* action = actions[static_cast<qsizetype>(i) + 2];
        EXPECT_EQ(action->text().toStdString(), dsp::WINDOW_TYPES[i].label);
        EXPECT_EQ(action->data().toString().toStdString(), dsp::WINDOW_TYPES[i].key);
        // The rectangular window is the first kind and the one in use at the start.
        EXPECT_EQ(action->isChecked(), i == 0);
        EXPECT_TRUE(action->actionGroup()->isExclusive());
    }

    // The kind in use: nothing is recomputed or redrawn.
    show_and_lay_out();
    // Lets the replots caused by showing the window finish before the spy is attached, or they
    // would be counted below.
    QCoreApplication::processEvents();
    QSignalSpy replots(analysis_plot(0), &QCustomPlot::afterReplot);
    const std::vector<double> before = curve_of(analysis_plot(0))->y();
    actions[2]->trigger();
    // A queued replot would only run here, so the count of zero means that none was requested.
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 0);
    EXPECT_EQ(curve_of(analysis_plot(0))->y(), before);

    // Action 14 is entry 14 − 2 = 12 of WINDOW_TYPES, so reordering or inserting kinds before it
    // changes what this line picks.
    actions[14]->trigger();  // HFT95
    EXPECT_EQ(window->window_kind(), "hft95");
    EXPECT_NE(curve_of(analysis_plot(0))->y(), before);
    EXPECT_THAT(status(), HasSubstr("window=HFT95 flat-top"));
    EXPECT_EQ(windowing()->toolTip(), "Signal windowing: HFT95 flat-top. Click to choose another DFT window.");
    // Sends the signal that a menu gives just before it opens, so the refreshed header, check mark
    // and active action can be read without showing a popup.
    emit menu->aboutToShow();
    EXPECT_EQ(actions[0]->text(), "In use: HFT95 flat-top");
    EXPECT_TRUE(actions[14]->isChecked());
    EXPECT_FALSE(actions[2]->isChecked());
    EXPECT_EQ(menu->activeAction(), actions[14]);
}

TEST_F(TimeFrequencyTest, TimeAxisNeedsARateForEveryChannel) {
    // The settings ask for elapsed time, but the second channel has no rate. The window must then
    // start in samples, with the button disabled and unchecked.
    open({channel_of("a", ramp(500), 100.0), channel_of("b", ramp(500))}, MAGNITUDE,
         [](AppConfig& c) { c.show_time = true; });
    QToolButton* time = named("plotTimeAxisButton");
    EXPECT_FALSE(time->isEnabled());
    EXPECT_FALSE(time->isChecked());
    EXPECT_EQ(time->toolTip(),
              "Elapsed time is unavailable because sampling frequency was not found for every selected signal");
    EXPECT_EQ(time_plot(0)->xAxis->label(), "Sample");
    window->close();

    open({channel_of("a", ramp(500), 100.0)}, MAGNITUDE, [](AppConfig& c) { c.show_time = true; });
    // The button belongs to the window that was just opened, so it is looked up again and the
    // earlier pointer is not used.
    time = named("plotTimeAxisButton");
    EXPECT_TRUE(time->isChecked());
    EXPECT_EQ(time->toolTip(), "Show sample index");
    EXPECT_EQ(time_plot(0)->xAxis->label(), "Time (s)");
    // The last of 500 samples has index 499, and 499 / 100 Hz = 4.99 s. In seconds the axis ends
    // at the last sample, while the sample index below spans the whole window up to 1023.
    EXPECT_DOUBLE_EQ(time_plot(0)->xAxis->range().upper, 4.99);
    // Half the rate of 100 Hz, unaffected by the time axis setting.
    EXPECT_DOUBLE_EQ(analysis_plot(0)->xAxis->range().upper, 50.0);  // the frequency axis keeps its unit
    time->click();
    EXPECT_EQ(time->toolTip(), "Show elapsed time in seconds");
    EXPECT_EQ(time_plot(0)->xAxis->label(), "Sample");
    EXPECT_DOUBLE_EQ(time_plot(0)->xAxis->range().upper, 1023.0);
    EXPECT_THAT(status(), HasSubstr("  |  sample index  |  "));

    // The last, one-sample segment in seconds keeps the window's width instead of no span.
    time->click();
    // A hop of 100% is 1024 samples, more than the signal holds, so a step is cut back to the last
    // sample, 499. The loop ends only because stepping reaches that sample.
    advance()->setValue(100);
    while (window->start() < 499) next()->click();
    EXPECT_DOUBLE_EQ(time_plot(0)->xAxis->range().lower, 4.99);
    // 1023 sample intervals at 100 Hz are 10.23 s, the width of a full window.
    EXPECT_DOUBLE_EQ(time_plot(0)->xAxis->range().upper, 4.99 + 10.23);
}

TEST_F(TimeFrequencyTest, SlidingRunsToTheLastSampleAndSwitchesItselfOff) {
    // With a hop of 100% the window moves by 1024 samples per tick, so a few ticks cross the whole
    // signal.
    open({channel_of("a", ramp(3000))}, PERIODOGRAM, [](AppConfig& c) { c.advance_percent = 100; });
    sliding()->click();
    EXPECT_TRUE(timer()->isActive());
    EXPECT_EQ(timer()->interval(), 250);
    // Stepping by hand is blocked while sliding moves the window.
    EXPECT_FALSE(next()->isEnabled());
    speed()->setValue(200);  // applies at once while running
    // 200 steps a second leave 1000 / 200 = 5 ms between ticks.
    EXPECT_EQ(timer()->interval(), 5);
    // The third step would land on 3072, past the end, and is cut back to 2999, the last of the
    // 3000 samples.
    for (long long expected : {1024, 2048, 2999}) {
        tick();
        EXPECT_EQ(window->start(), expected);
    }
    EXPECT_THAT(status(), StartsWith("Samples 2999\u20132999 of 3000"));
    // Only the one remaining sample is drawn; the time trace is not padded to the window length.
    EXPECT_EQ(curve_of(time_plot(0))->x().size(), 1u);
    // Reaching the last sample does not stop the slide by itself. The next tick finds nowhere to
    // go and switches it off.
    tick();
    EXPECT_FALSE(sliding()->isChecked());
    EXPECT_FALSE(timer()->isActive());
    EXPECT_TRUE(next()->isEnabled());

    // A new Advance shows only from the next step on.
    advance()->setValue(50);
    // The status still describes the step that was made last, not the one that the box now asks
    // for.
    EXPECT_THAT(status(), HasSubstr("hop=1024 (100% of N)"));
    button("Previous window")->click();
    // The new hop of 50% is 512 samples, and 2999 − 512 = 2487.
    EXPECT_EQ(window->start(), 2487);
    EXPECT_THAT(status(), HasSubstr("hop=512 (50% of N)"));
}

TEST_F(TimeFrequencyTest, ManualRangeAppliesToTheTimePlotsOnly) {
    // Amplitude 2 around offset 1 gives values from −1 to 3. The peaks fall exactly on samples,
    // for instance sample 64, so the seeded limits are exact.
    open({channel_of("a", sine(2000, 4, 1024, 2.0, 1.0))});
    const QCPRange analysis_before = analysis_plot(0)->yAxis->range();
    auto_range()->click();
    EXPECT_TRUE(value_box(0)->isEnabled());
    EXPECT_NEAR(value_box(0)->value(), -1.0, 1e-6);
    EXPECT_NEAR(value_box(1)->value(), 3.0, 1e-6);
    // The plot adds 2% of the span on each side: 0.02 · 4 = 0.08 below −1 and above 3. The boxes
    // keep the limits without this margin.
    EXPECT_NEAR(time_plot(0)->yAxis->range().lower, -1.08, 1e-6);
    EXPECT_NEAR(time_plot(0)->yAxis->range().upper, 3.08, 1e-6);

    // The seeded span is 4, so each click adds 0.2 · 2 = 0.4 at both ends.
    named("plotGainPlusButton")->click();  // half-span grows by 20 % of the seeded span / 2
    EXPECT_NEAR(value_box(0)->value(), -1.4, 1e-6);
    EXPECT_NEAR(value_box(1)->value(), 3.4, 1e-6);
    value_box(1)->setValue(-2.0);  // max below min: max becomes min + 1
    // The minimum is −1.4, so the maximum becomes −0.4. The span is now 1 and its margin 0.02.
    EXPECT_NEAR(value_box(1)->value(), -0.4, 1e-6);
    EXPECT_NEAR(time_plot(0)->yAxis->range().upper, -0.4 + 0.02, 1e-6);
    // A new segment must not rescale the time plot while the manual range is on.
    next()->click();
    EXPECT_NEAR(time_plot(0)->yAxis->range().upper, -0.4 + 0.02, 1e-6);
    // The next window still holds four whole cycles, so its magnitudes match the first ones and
    // the range can be compared this closely.
    EXPECT_NEAR(analysis_plot(0)->yAxis->range().lower, analysis_before.lower, 1e-9);
    EXPECT_NEAR(analysis_plot(0)->yAxis->range().upper, analysis_before.upper, 1e-9);
}

TEST_F(TimeFrequencyTest, DraggingATimePlotMovesTheSegment) {
    // The signal is far longer than the window, so the drag is not cut short at the end, and the
    // plot size is set so that the axis area is wide enough for it.
    open({channel_of("a", ramp(100000))}, MAGNITUDE, [](AppConfig& c) {
        c.plot_width = 1000;
        c.plot_height = 400;
    });
    show_and_lay_out();
    QCustomPlot* plot = time_plot(0);
    const QRect area = plot->axisRect()->rect();
    // Started first to show that dragging takes over from sliding.
    sliding()->click();
    const QPoint from = area.center();
    const QPoint to = from - QPoint(100, 0);  // dragging left shows later samples
    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    // A first move is enough to switch sliding off and show the closed hand, before the button is
    // released.
    QTest::mouseMove(plot, from - QPoint(50, 0));
    EXPECT_FALSE(sliding()->isChecked());
    EXPECT_EQ(plot->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    EXPECT_EQ(plot->cursor().shape(), Qt::OpenHandCursor);
    // The width of the axis area stands for 1023 samples. If it were 900 pixels, 100 pixels would
    // give 100 · 1023 / 900 = 113.7, rounded to 114. The expected value uses the measured width
    // because the margins depend on the labels.
    EXPECT_EQ(window->start(), std::llround(100.0 * 1023.0 / area.width()));
}

TEST_F(TimeFrequencyTest, ClosingStopsSlidingAndRaisesTheMainWindow) {
    open({channel_of("a", ramp(100000))});
    window->show();
    sliding()->click();
    QPointer<TimeFrequencyMagnitudeWindow> alive(window);
    // Fetched now because the window is gone later. After the close, only the spy is read and the
    // pointer is no longer followed.
    QTimer* sliding_timer = timer();
    QSignalSpy stopped(sliding_timer, &QObject::destroyed);
    EXPECT_TRUE(sliding_timer->isActive());
    named("plotExitButton")->click();
    EXPECT_TRUE(host->isVisible());
    // The window is deleted by a deferred delete, which normally waits for the event loop. The
    // test delivers that event itself so that the deletion can be checked here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(stopped.count(), 1);
}

}  // namespace
}  // namespace tavrel::testing
