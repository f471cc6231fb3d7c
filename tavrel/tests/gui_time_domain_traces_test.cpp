// What the time-domain window draws: lines and stems, markers, the x axis, reduction of long
// slices, odd samples, and the display toggles.
#include <gmock/gmock.h>

#include <complex>
#include <limits>

#include "gui_time_domain_support.h"

namespace tavrel::testing {
namespace {

using ::testing::HasSubstr;

// Takes the sample count and type name from the array, before it is moved into the channel. For a
// 2×3 matrix the count is that of all elements. No rate is set, so such channels are drawn over
// the sample index.
PlotChannel typed_channel(const std::string& name, kaldex::Array array) {
    PlotChannel channel;
    channel.file_name = "typed.mat";
    channel.name = name;
    channel.n_samples = array.size();
    channel.dtype = array.dtype_name();
    channel.array = std::move(array);
    return channel;
}

// The cases sit on both sides of each size step: 256 samples still get size 7 and 257 get 5, 1024
// still get 5 and 1025 get 3. The last case has too many samples for the width, so its markers are
// hidden.
TEST_F(TimeDomainTest, StemsArePairsFromZeroWithMarkersSizedByCount) {
    struct Case {
        long long n;
        int marker_size;
        bool shown;  // markers less than a pixel apart cannot be told apart and are left out
    };
    for (const Case& c :
         {Case{256, 7, true}, Case{257, 5, true}, Case{1024, 5, true}, Case{1025, 3, true}, Case{4000, 3, false}}) {
        open({channel_of("a", ramp(4000))}, [&](AppConfig& config) {
            config.discrete_waveform = true;
            config.n = c.n;
            // With the plot at most 2200 pixels wide, 1025 samples lie more than a pixel apart and
            // 4000 samples less than one.
            config.plot_width = 2200;
        });
        show_and_lay_out();
        TraceCurve* curve = curves()[0];
        EXPECT_EQ(curve->connect(), TraceCurve::Connect::Pairs);
        // Each stem takes two points, its foot at zero and its tip at the sample. Sample 3 of the
        // ramp therefore fills entries 6 and 7: (3, 0) and (3, 3).
        ASSERT_EQ(curve->x().size(), static_cast<std::size_t>(2 * c.n));
        EXPECT_DOUBLE_EQ(curve->x()[6], 3.0);
        EXPECT_DOUBLE_EQ(curve->x()[7], 3.0);
        EXPECT_DOUBLE_EQ(curve->y()[6], 0.0);
        EXPECT_DOUBLE_EQ(curve->y()[7], 3.0);
        QCPGraph* marker = markers()[0];
        EXPECT_EQ(marker->visible(), c.shown) << c.n;
        // Hidden markers must also hold no data, so that an unseen layer costs nothing to draw.
        EXPECT_EQ(marker->data()->size(), c.shown ? c.n : 0) << c.n;
        EXPECT_DOUBLE_EQ(marker->scatterStyle().size(), c.marker_size) << c.n;
        window->close();
    }
}

// The same curve item serves both modes: a line joins its points in sequence, stems join them in
// pairs. The tooltip names the present mode and what a click will do.
TEST_F(TimeDomainTest, WaveformModeSwitchesBetweenLineAndStems) {
    open({channel_of("a", ramp(100))});
    EXPECT_EQ(curves()[0]->connect(), TraceCurve::Connect::Sequence);
    EXPECT_EQ(curves()[0]->x().size(), 100u);
    EXPECT_FALSE(markers()[0]->visible());
    named("plotModeButton")->click();
    EXPECT_EQ(curves()[0]->connect(), TraceCurve::Connect::Pairs);
    EXPECT_EQ(named("plotModeButton")->toolTip(), "Discrete samples (click for continuous line)");
    EXPECT_THAT(status(), HasSubstr("  |  discrete  |"));
    named("plotModeButton")->click();
    EXPECT_EQ(named("plotModeButton")->toolTip(), "Continuous line (click for discrete samples)");
    EXPECT_FALSE(markers()[0]->visible());
}

// Two rates share one overlaid plot, so the same sample index falls at different times for each
// channel.
TEST_F(TimeDomainTest, TimeAxisDividesBySamplingRate) {
    open({channel_of("a", ramp(1000), 100.0), channel_of("b", ramp(300), 50.0)}, [](AppConfig& c) {
        c.n = 200;
        c.overlay = true;
    });
    QToolButton* time = named("plotTimeAxisButton");
    ASSERT_TRUE(time->isEnabled());
    EXPECT_EQ(time->toolTip(), "Show elapsed time in seconds");
    time->click();
    EXPECT_EQ(time->toolTip(), "Show sample index");
    EXPECT_EQ(plots()[0]->xAxis->label(), "Time (s)");
    EXPECT_THAT(status(), HasSubstr("  |  time (s)  |  fs varies"));
    // Sample 10 falls at 10/100 = 0.1 s in the first channel and at 10/50 = 0.2 s in the second.
    EXPECT_DOUBLE_EQ(curves()[0]->x()[10], 0.1);
    EXPECT_DOUBLE_EQ(curves()[1]->x()[10], 0.2);
    // The slower channel sets the end of the axis: its last visible sample is at 199/50 = 3.98 s,
    // against 1.99 s for the faster one.
    EXPECT_DOUBLE_EQ(plots()[0]->xAxis->range().upper, 199.0 / 50.0);

    // Once the shorter channel has ended, the range shrinks to the channel that still draws.
    advance()->setValue(100);
    next()->click();
    next()->click();
    // An advance of 100% moves by the whole window of 200 samples, so two steps start at 400, past
    // the 300 samples of channel b.
    EXPECT_EQ(shown_start(), 400);
    EXPECT_TRUE(curves()[1]->x().empty());
    EXPECT_DOUBLE_EQ(plots()[0]->xAxis->range().lower, 4.0);
    // Only the 100 Hz channel still counts: samples 400 to 599 span 4.0 s to 5.99 s. With the
    // ended channel's rate the axis would run to 11.98 s.
    EXPECT_DOUBLE_EQ(plots()[0]->xAxis->range().upper, 5.99);

    time->click();
    EXPECT_EQ(plots()[0]->xAxis->label(), "Sample");
    EXPECT_DOUBLE_EQ(plots()[0]->xAxis->range().upper, 599.0);
}

// A missing, a zero and an infinite rate all count as unknown, and one such channel is enough to
// disable the time axis for the whole window.
TEST_F(TimeDomainTest, TimeAxisIsUnavailableWithoutEveryRate) {
    for (const std::optional<double> bad : {std::optional<double>{}, std::optional<double>{0.0},
                                            std::optional<double>{std::numeric_limits<double>::infinity()}}) {
        // The configuration asks for the time axis, yet the button must come up unchecked as well
        // as disabled. The status line still reports the one usable rate.
        open({channel_of("a", ramp(10), 100.0), channel_of("b", ramp(10), bad)},
             [](AppConfig& c) { c.show_time = true; });
        QToolButton* time = named("plotTimeAxisButton");
        EXPECT_FALSE(time->isEnabled());
        EXPECT_FALSE(time->isChecked());
        EXPECT_EQ(time->toolTip(),
                  "Elapsed time is unavailable because sampling frequency was not found for every selected signal");
        EXPECT_THAT(status(), HasSubstr("  |  sample index  |  fs=100 Hz"));
        window->close();
    }
}

// A million samples are drawn with a few points for each pixel column. The two lone spikes show
// whether the reduction keeps extremes, since plain decimation would most likely skip them.
TEST_F(TimeDomainTest, LongSlicesAreReducedToColumnExtremes) {
    std::vector<double> values(1'000'000, 0.0);
    values[123'457] = 100.0;
    values[654'321] = -40.0;
    for (const bool discrete : {false, true}) {
        open({channel_of("long", values)}, [&](AppConfig& c) {
            c.n = 1'000'000;
            c.discrete_waveform = discrete;
            c.plot_width = 1200;
        });
        show_and_lay_out();
        const auto columns = static_cast<std::size_t>(plots()[0]->axisRect()->width());
        const TraceCurve* curve = curves()[0];
        // A column gives at most two points, its lowest and its highest sample, so the bound
        // follows the width of the axis rectangle and not the signal length. The stem mode has to
        // meet the same bound.
        EXPECT_LE(curve->x().size(), 2 * columns);
        EXPECT_GE(curve->x().size(), columns);
        EXPECT_EQ(*std::max_element(curve->y().begin(), curve->y().end()), 100.0);  // the peaks stay
        EXPECT_EQ(*std::min_element(curve->y().begin(), curve->y().end()), -40.0);
        EXPECT_FALSE(markers()[0]->visible());
        // The axis adds 2% of the span at the top: the data run from -40 to 100, a span of 140, so
        // the upper end is 102.8.
        EXPECT_NEAR(plots()[0]->yAxis->range().upper, 100.0 + 140.0 * 0.02, 1e-9);

        // A narrower plot gets a new reduction at its next layout.
        window->resize(700, window->height());
        QCoreApplication::processEvents();
        // The immediate replot runs the layout now, so the new axis width and the new reduction
        // can be read on the next lines.
        plots()[0]->replot(QCustomPlot::rpImmediateRefresh);
        const auto narrower = static_cast<std::size_t>(plots()[0]->axisRect()->width());
        // If the plot had not become narrower, the check below would pass without any new
        // reduction.
        ASSERT_LT(narrower, columns);
        EXPECT_LE(curves()[0]->x().size(), 2 * narrower);
        EXPECT_EQ(*std::max_element(curves()[0]->y().begin(), curves()[0]->y().end()), 100.0);
        window->close();
    }
}

// Mixes complex, matrix, integer and non-finite data of different lengths in one overlay. The
// longest channel, the six-element matrix, sets the window length that the status line reports.
TEST_F(TimeDomainTest, OddSamplesDrawWithoutFailing) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::complex<double>> complex_values = {{3, 4}, {0, 1}, {-6, 8}};
    open({typed_channel("complex", kaldex::Array::from_vector(kaldex::DType::Complex128, complex_values)),
          typed_channel("matrix", kaldex::Array::from_doubles({1, 2, 3, 4, 5, 6}, kaldex::Shape{2, 3})),
          typed_channel("int16", kaldex::Array::from_vector<std::int16_t>(kaldex::DType::Int16, {-7, 0, 7})),
          channel_of("odd", {std::nan(""), inf, -inf, 2.0}), channel_of("pair", {1.0, 2.0})},
         [](AppConfig& c) { c.overlay = true; });
    show_and_lay_out();
    const auto traces = curves();
    // The magnitudes of 3+4i, i and -6+8i are 5, 1 and 10.
    EXPECT_EQ(traces[0]->y(), (std::vector<double>{5.0, 1.0, 10.0}));    // complex by magnitude
    EXPECT_EQ(traces[1]->y(), (std::vector<double>{1, 2, 3, 4, 5, 6}));  // row-major flattening
    EXPECT_EQ(traces[2]->y(), (std::vector<double>{-7, 0, 7}));
    EXPECT_TRUE(std::isnan(traces[3]->y()[1]));  // infinite samples are gaps
    EXPECT_EQ(traces[3]->y()[3], 2.0);
    EXPECT_THAT(status(), HasSubstr("Samples 0\u20135 of 6  |  N=6"));
    auto_range()->click();
    // The range covers all overlaid channels: the minimum is -7 from the integers and the maximum
    // is 10 from the complex magnitudes. The infinite samples of "odd" must not reach the boxes.
    EXPECT_DOUBLE_EQ(value_min()->value(), -7.0);
    EXPECT_DOUBLE_EQ(value_max()->value(), 10.0);
    named("plotModeButton")->click();
    EXPECT_EQ(markers()[3]->data()->size(), 1);  // only the finite sample gets a marker
    (void)window->grab();
}

// Each setting is moved away from its default first, so a toggle that fell back to defaults would
// show up.
TEST_F(TimeDomainTest, LayoutToggleKeepsEveryOtherSetting) {
    open({channel_of("a", ramp(5000)), channel_of("b", ramp(5000))});
    button("Toggle plot grid")->click();  // grid off
    named("plotNameButton")->click();     // names hidden
    EXPECT_EQ(named("plotNameButton")->toolTip(), "Show signal name");
    named("plotModeButton")->click();  // discrete
    type_n("300", true);
    next()->click();
    auto_range()->click();
    value_max()->setValue(4000.0);

    named("plotLayoutButton")->click();  // overlay
    ASSERT_EQ(plots().size(), 1u);
    // The plot is fetched after the toggle, because a pointer taken in the stacked arrangement
    // need not belong to the overlay.
    QCustomPlot* plot = plots()[0];
    EXPECT_FALSE(plot->xAxis->grid()->visible());
    EXPECT_FALSE(plot->legend->visible());
    EXPECT_EQ(curves()[1]->connect(), TraceCurve::Connect::Pairs);
    EXPECT_EQ(n_box()->value(), 300);
    // The default advance is 1% of the window, so one step with 300 samples moves the start to 3.
    EXPECT_EQ(shown_start(), 3);
    // The typed maximum survives with the usual margin of 2% of the span above it.
    EXPECT_NEAR(plot->yAxis->range().upper, 4000.0 + 0.02 * (4000.0 - value_min()->value()), 1e-9);
    // Hiding the names hides the legend but keeps its entries, one for each channel, ready to be
    // shown again.
    EXPECT_EQ(plot->legend->itemCount(), 2);

    named("plotLayoutButton")->click();  // stacked again
    EXPECT_EQ(plots().size(), 2u);
    EXPECT_EQ(plots()[1]->xAxis->label(), "Sample");
    named("plotNameButton")->click();
    EXPECT_TRUE(plots()[1]->legend->visible());
    EXPECT_EQ(named("plotNameButton")->toolTip(), "Hide signal name");
}

}  // namespace
}  // namespace tavrel::testing
