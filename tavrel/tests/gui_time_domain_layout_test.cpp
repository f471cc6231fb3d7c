// The time-domain window as it opens: toolbar, title, sizes, traces, legends and status line.
#include <QApplication>
#include <QImage>

#include <cmath>

#include "gui_time_domain_support.h"
#include "plots/common/plot_common.h"
#include "plots/time_domain/status_line.h"

namespace tavrel::testing {
namespace {

// Tool buttons by their object name, or their text where they have none.
std::vector<std::string> toolbar_entries(QToolBar* bar) {
    // The qualified call names the two-argument helper of the enclosing namespace, not this
    // function. The lambda decides how a tool button is written in the list.
    return testing::toolbar_entries(bar, [](const QToolButton& b) {
        return b.objectName().isEmpty() ? b.text().toStdString() : b.objectName().toStdString();
    });
}

TEST_F(TimeDomainTest, ToolbarHoldsItsControlsInOrder) {
    open({channel_of("a", ramp(100)), channel_of("b", ramp(100))});
    EXPECT_EQ(toolbar()->windowTitle(), "Plot controls");
    EXPECT_FALSE(toolbar()->isMovable());
    EXPECT_FALSE(toolbar()->isFloatable());
    // The whole list is compared, so adding, dropping or moving a control breaks the test. The two
    // arrow glyphs occur twice, after the sample count and after Advance, so their text alone does
    // not identify a button.
    const std::vector<std::string> expected = {"numder of samples",
                                               "box",
                                               "\u25C0",
                                               "\u25B6",
                                               "|",
                                               "Auto range",
                                               "gain",
                                               "value min",
                                               "box",
                                               "value max",
                                               "box",
                                               "|",
                                               "Sliding",
                                               "Speed",
                                               "box",
                                               "|",
                                               "Advance",
                                               "box",
                                               "\u25C0",
                                               "\u25B6",
                                               "|",
                                               "Grid",
                                               "spacer",
                                               "plotNameButton",
                                               "plotLayoutButton",
                                               "plotModeButton",
                                               "plotTimeAxisButton",
                                               "plotZoomButton",
                                               "save cluster",
                                               "plotExitButton"};
    EXPECT_EQ(toolbar_entries(toolbar()), expected);
    // The list above shows the gain controls as the single entry "gain", so their texts are
    // checked one by one.
    EXPECT_EQ(gain_plus()->text(), "+");
    EXPECT_EQ(gain_minus()->text(), "-");
    EXPECT_EQ(gain()->suffix(), " %");
    EXPECT_EQ(speed()->suffix(), " hops/s");
    EXPECT_EQ(named("plotExitButton")->toolTip(), "Close plot and return to Tavrel");
    // Six decimals also set the finest manual limit: a value of 1e-7 is rounded to 0 by this box.
    EXPECT_EQ(value_min()->decimals(), 6);
    EXPECT_FALSE(value_min()->isEnabled());  // Auto range is on by default
    EXPECT_TRUE(toolbar()->findChild<QWidget*>("plotSaveCluster") != nullptr);
}

TEST_F(TimeDomainTest, InitialControlsFollowTheConfiguration) {
    open({channel_of("a", ramp(5000), 100.0), channel_of("b", ramp(5000), 100.0)}, [](AppConfig& c) {
        c.n = 2048;
        c.advance_percent = 5;
        c.slide_hops_per_s = 16;
        c.gain_percent = 30;
        // With automatic range off the limit boxes must open enabled, the reverse of the default
        // case.
        c.auto_range = false;
        c.grid = false;
        c.overlay = true;
        c.show_time = true;
        c.discrete_waveform = true;
    });
    EXPECT_EQ(n_box()->value(), 2048);
    EXPECT_EQ(advance()->value(), 5);
    EXPECT_EQ(speed()->value(), 16);
    EXPECT_EQ(gain()->value(), 30);
    EXPECT_FALSE(auto_range()->isChecked());
    EXPECT_TRUE(value_min()->isEnabled());
    // The grid setting has to reach both the button and the axis, or the first click would appear
    // to do nothing.
    EXPECT_FALSE(button("Toggle plot grid")->isChecked());
    EXPECT_FALSE(plots().front()->xAxis->grid()->visible());
    EXPECT_TRUE(named("plotLayoutButton")->isChecked());
    EXPECT_TRUE(named("plotTimeAxisButton")->isChecked());
    EXPECT_TRUE(named("plotModeButton")->isChecked());
    // The last index is start + N - 1 = 2047, and the hop is 5 % of 2048 = 102.4, shown as 102.
    // The unit reads time (s) because show_time is set.
    EXPECT_EQ(status(),
              "Samples 0\u20132047 of 5000  |  N=2048  |  hop=102 (5% of N)  |  discrete  |  overlay  |  time (s)"
              "  |  fs=100 Hz");
}

TEST_F(TimeDomainTest, OneChannelIsOverlaidWithTitleAndPlainHeight) {
    // Overlay is switched off on purpose: a single channel is reported as overlaid regardless of
    // the setting.
    open({channel_of("volts", ramp(50))}, [](AppConfig& c) { c.overlay = false; });
    EXPECT_EQ(window->windowTitle(), "Time domain \u2014 run.h5 / volts");
    EXPECT_EQ(window->size(), QSize(2200, 640));
    // With one signal there is nothing to stack, so the layout button is disabled and stays
    // unchecked although the status line says overlay.
    EXPECT_FALSE(named("plotLayoutButton")->isEnabled());
    EXPECT_FALSE(named("plotLayoutButton")->isChecked());
    EXPECT_EQ(plots().size(), 1u);
    EXPECT_NE(status().find("|  overlay  |"), std::string::npos);
    // Closing deletes the window, so a pointer to it must not be used once the deferred deletion
    // has run.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(window->isWindow());
}

TEST_F(TimeDomainTest, StackedPanesDoubleTheHeightAndShareTheXRange) {
    open({channel_of("a", ramp(3000)), channel_of("b", ramp(3000)), channel_of("c", ramp(3000))}, [](AppConfig& c) {
        c.plot_width = 1200;
        c.plot_height = 500;
    });
    EXPECT_EQ(window->windowTitle(), "Time domain \u2014 3 signals");
    // Stacking gives twice the configured height, 2 x 500, however many panes there are: three
    // panes do not make it 1500.
    EXPECT_EQ(window->size(), QSize(1200, 1000));
    const auto panes = plots();
    ASSERT_EQ(panes.size(), 3u);
    auto* splitter = window->centralWidget()->findChild<QSplitter*>();
    EXPECT_FALSE(splitter->childrenCollapsible());
    EXPECT_EQ(splitter->handleWidth(), 3);
    // Only the bottom pane names the x axis, since all panes share it.
    EXPECT_EQ(panes[0]->xAxis->label(), "");
    EXPECT_EQ(panes[1]->xAxis->label(), "");
    EXPECT_EQ(panes[2]->xAxis->label(), "Sample");
    EXPECT_EQ(panes[0]->yAxis->label(), "Amplitude");
    EXPECT_EQ(window->centralWidget()->objectName(), "plotHost");
    // The range is set on the first pane and read from the last, so the link has to carry it
    // across.
    panes[0]->xAxis->setRange(10, 20);
    EXPECT_DOUBLE_EQ(panes[2]->xAxis->range().lower, 10.0);
    EXPECT_DOUBLE_EQ(panes[2]->xAxis->range().upper, 20.0);

    named("plotLayoutButton")->click();  // overlay
    // plots() is asked again, because the pointers in panes belong to the stacked layout that the
    // click has just replaced.
    EXPECT_EQ(plots().size(), 1u);
    EXPECT_EQ(window->height(), 500);
    EXPECT_EQ(named("plotLayoutButton")->toolTip(), "Stack signals in separate panes");
    EXPECT_NE(status().find("|  overlay  |"), std::string::npos);
}

TEST_F(TimeDomainTest, LegendsAndColoursFollowTheConfiguredList) {
    struct Case {
        std::vector<std::string> configured;
        std::vector<std::string> expected;
    };
    // An empty list falls back to the built-in colours. A list shorter than the traces is reused
    // from its start: with two colours the third trace takes index 2 % 2 = 0, "#112233".
    const std::vector<Case> cases = {
        {{}, {"#3ec6e0", "#f0c14a", "#e07a5f"}},
        {{"#112233", "#445566"}, {"#112233", "#445566", "#112233"}},
    };
    for (const Case& c : cases) {
        // Only the first channel names another source, which then appears in front of the channel
        // name in the legend text.
        open({channel_of("a", ramp(10), {}, "x.csv"), channel_of("b", ramp(10)), channel_of("c", ramp(10))},
             [&](AppConfig& config) {
                 config.trace_colors = c.configured;
                 config.pen_width = 2.5;
                 config.marker_size = 9;
             });
        const auto traces = curves();
        // Stops here on a wrong count, since the loop below indexes three curves and their
        // markers.
        ASSERT_EQ(traces.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(traces[k]->pen().color().name().toStdString(), c.expected[k]);
            EXPECT_DOUBLE_EQ(traces[k]->pen().widthF(), 2.5);
            EXPECT_EQ(markers()[k]->scatterStyle().brush().color().name().toStdString(), c.expected[k]);
        }
        EXPECT_EQ(traces[0]->name(), "x.csv / a");
        EXPECT_EQ(plots().front()->legend->itemCount(), 1);  // stacked: one legend per pane, curves only
        // The next case opens a new window, as the configuration is given when opening.
        window->close();
    }
}

TEST_F(TimeDomainTest, StatusLineReportsRatesAndWindow) {
    struct Case {
        std::vector<std::optional<double>> rates;
        std::string tail;
    };
    // A channel without a rate is left out of the comparison, so one known rate is enough to be
    // shown. Without any known rate the part is missing altogether, and differing rates are not
    // listed.
    const std::vector<Case> cases = {
        {{1000.0}, "  |  fs=1000 Hz"},
        {{2.5e6, 2.5e6}, "  |  fs=2.5e+06 Hz"},
        {{1000.0, 2000.0}, "  |  fs varies"},
        {{1000.0, 1000.0 + 1e-14}, "  |  fs=1000 Hz"},
        {{std::nullopt, 48000.0}, "  |  fs=48000 Hz"},
        {{std::nullopt}, ""},
    };
    for (const Case& c : cases) {
        std::vector<PlotChannel> channels;
        for (const auto& fs : c.rates) channels.push_back(channel_of("s", ramp(600), fs));
        // Each channel has 600 samples, fewer than the default N of 1024, so N becomes 600 and the
        // hop 1 % of that, 6. Everything before the rate is therefore the same in all cases.
        open(channels, [](AppConfig& config) { config.overlay = true; });
        EXPECT_EQ(status(),
                  "Samples 0\u2013599 of 600  |  N=600  |  hop=6 (1% of N)  |  continuous  |  overlay"
                  "  |  sample index" +
                      c.tail);
        window->close();
    }
}

TEST_F(TimeDomainTest, ClosingRaisesTheMainWindow) {
    open({channel_of("a", ramp(10))});
    window->show();
    // Hidden first, so that being visible afterwards can only come from the closing window.
    host->hide();
    // A QPointer turns null when its object is destroyed, so it can be tested after the window is
    // gone.
    QPointer<TimeDomainPlotWindow> guard(window);
    named("plotExitButton")->click();
    EXPECT_TRUE(host->isVisible());
    // Deletion on close is only posted as an event. Sending it here makes it happen now, before
    // the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // Without a parent, the first main window among the top-level widgets comes forward.
    host->hide();
    // Allocated with new because the window deletes itself on close; an object on the stack would
    // be destroyed twice.
    auto* orphan = new TimeDomainPlotWindow({channel_of("a", ramp(10))});
    orphan->show();
    orphan->close();
    EXPECT_TRUE(host->isVisible());
    // Deletes the orphan within this test instead of leaving its event pending for a later one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TimeDomainTest, EmptySelectionIsRefused) {
    // This checks the exception's type, with a parent given; the block below checks its message,
    // without a parent.
    EXPECT_THROW(TimeDomainPlotWindow({}, host.get()), std::invalid_argument);
    try {
        TimeDomainPlotWindow w({}, nullptr);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "TimeDomainPlotWindow requires at least one signal.");
    }
}

// Antialiased lines blend into the background; a trace pixel is one close to the trace colour.
bool near(QRgb pixel, const QColor& colour) {
    // Each component may be off by less than 60. The two colours used below differ by 178 in red
    // (62 and 240), so no pixel can count for both.
    return std::abs(qRed(pixel) - colour.red()) < 60 && std::abs(qGreen(pixel) - colour.green()) < 60 &&
           std::abs(qBlue(pixel) - colour.blue()) < 60;
}

TEST_F(TimeDomainTest, RenderedPictureShowsTheTraces) {
    std::vector<double> sine(2000);
    // One wave takes about 251 samples (2 pi x 40), so the 2000 samples hold about eight.
    for (std::size_t i = 0; i < sine.size(); ++i) sine[i] = std::sin(static_cast<double>(i) / 40.0);
    // The channel named cos carries a ramp; its name plays no part in the check, which goes by
    // colour.
    open({channel_of("sine", sine), channel_of("cos", ramp(2000))}, [](AppConfig& c) {
        c.plot_width = 900;
        c.plot_height = 300;
    });
    show_and_lay_out();
    const QImage image = window->grab().toImage();
    const QString path = QDir::temp().filePath("tavrel_time_domain.png");
    // Stops here if the file cannot be written, because the counts below read it back.
    ASSERT_TRUE(image.save(path));
    // The pixels are counted in the reloaded file, so saving and loading are covered along with
    // painting.
    const QImage saved(path);
    int first_colour = 0;
    int second_colour = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x) {
            const QRgb p = saved.pixel(x, y);
            // The comparison adds 1 or 0. The two colours are the first two built-in trace
            // colours, as no list is configured here.
            first_colour += near(p, QColor("#3ec6e0"));
            second_colour += near(p, QColor("#f0c14a"));
        }
    EXPECT_GT(first_colour, 100);
    EXPECT_GT(second_colour, 100);
}

}  // namespace
}  // namespace tavrel::testing
