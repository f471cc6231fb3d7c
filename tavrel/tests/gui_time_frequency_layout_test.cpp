// The time–frequency window as it opens: toolbar per view, sizes, plot arrangement, labels,
// titles, status line, style and pictures of the four views.
#include <QImage>

#include <gmock/gmock.h>

#include "gui_time_frequency_support.h"
#include "plots/time_frequency/style.h"

namespace tavrel::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Tool buttons by their text, icons by their object name.
std::vector<std::string> toolbar_entries(QToolBar* bar) {
    // The qualified name selects the shared helper of this namespace, which takes the naming
    // function as its second argument. Inside tavrel::testing a plain "testing" means this
    // namespace, which is why the matchers above are written with a leading "::".
    return testing::toolbar_entries(bar, [](const QToolButton& b) {
        // An icon has no text to compare, so it is listed by its object name. plotWindowKindButton
        // has a name of that form too but is listed by its text.
        const bool icon = b.objectName().startsWith("plot") && b.objectName() != "plotWindowKindButton";
        return icon ? b.objectName().toStdString() : b.text().toStdString();
    });
}

// Gives the expected toolbar from left to right. The two kinds of view differ in two buttons: the
// lag view has the autocovariance button and no frequency axis button, and the spectral views have
// it the other way round.
std::vector<std::string> expected_entries(bool lags) {
    std::vector<std::string> entries = {"Window length",
                                        "1024",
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
                                        "Signal windowing",
                                        "spacer",
                                        "plotNameButton"};
    // The place matters as much as the presence: this button comes before the mode buttons, while
    // the frequency axis button comes after them.
    if (lags) entries.push_back("plotAcovButton");
    entries.insert(entries.end(), {"plotModeButton", "plotDftButton"});
    if (!lags) entries.push_back("plotFreqAxisButton");
    entries.insert(entries.end(), {"plotTimeAxisButton", "save cluster", "plotExitButton"});
    return entries;
}

// One row of expectations for each view: flags says how to open the window, and the other fields
// say what it must then report or show.
struct ViewCase {
    ViewFlags flags;
    TimeFrequencyView view;
    const char* title;
    const char* left_label;
    const char* dft_tip;
    const char* fft_kind;
};

// The autocorrelation row names a DFT of 2048 because its engine is twice the default window of
// 1024 samples.
const ViewCase VIEWS[] = {
    {MAGNITUDE, TimeFrequencyView::magnitude, "Time \u2013 frequency magnitude", "|X(f)|",
     "Continuous DFT magnitude (click for discrete coefficients)", "FFT"},
    {PHASE, TimeFrequencyView::magnitude_phase, "Time \u2013 frequency magnitude and phase", "|X(f)|",
     "Continuous DFT magnitude and phase (click for discrete coefficients)", "FFT magnitude+phase"},
    {PERIODOGRAM, TimeFrequencyView::periodogram, "Time \u2013 periodogram", "|X(f)|\u00b2",
     "Continuous periodogram (click for discrete coefficients)", "periodogram |X|\u00b2"},
    {AUTOCORRELATION, TimeFrequencyView::autocorrelation, "Time \u2013 autocorrelation", "R(\u03c4)",
     "Continuous autocorrelation (click for discrete coefficients)", "autocorrelation (DFT 2048)"},
};

// Opens the four views in turn with the same signal, so differences between them come from the
// view alone. The trace names the view in any failure message.
TEST_F(TimeFrequencyTest, EachViewOpensWithItsToolbarTitleLabelsAndStatus) {
    for (const ViewCase& c : VIEWS) {
        SCOPED_TRACE(c.title);
        open({channel_of("a", sine(5000, 10, 1024), 1000.0)}, c.flags);
        const bool lags = c.view == TimeFrequencyView::autocorrelation;
        EXPECT_EQ(window->view(), c.view);
        EXPECT_EQ(toolbar()->windowTitle(), "Plot controls");
        EXPECT_FALSE(toolbar()->isMovable());
        EXPECT_FALSE(toolbar()->isFloatable());
        EXPECT_EQ(toolbar_entries(toolbar()), expected_entries(lags));
        // A window with one signal carries its file and channel name in the title; with several,
        // the title gives their number instead.
        EXPECT_EQ(window->windowTitle().toStdString(), std::string(c.title) + " \u2014 run.h5 / a");
        EXPECT_EQ(analysis_plot(0)->yAxis->label().toStdString(), c.left_label);
        EXPECT_EQ(analysis_plot(0)->xAxis->label().toStdString(), lags ? "Lag (samples)" : "Frequency (Hz)");
        EXPECT_EQ(time_plot(0)->yAxis->label(), "Amplitude");
        EXPECT_EQ(time_plot(0)->xAxis->label(), "Sample");
        EXPECT_EQ(named("plotDftButton")->toolTip().toStdString(), c.dft_tip);
        // The separators on both sides make the match exact. Without them "FFT" would also be
        // found in "FFT magnitude+phase".
        EXPECT_THAT(status(), HasSubstr(std::string("  |  ") + c.fft_kind + "  |  "));
        // Each channel has a time plot and an analysis plot, and the phase view adds a third.
        EXPECT_EQ(all_plots().size(), c.view == TimeFrequencyView::magnitude_phase ? 3u : 2u);
        window->close();
    }
}

// Compares the whole status line, so a change in the order or wording of any entry shows here.
TEST_F(TimeFrequencyTest, DefaultMagnitudeViewOfFiveThousandSamples) {
    open({channel_of("a", ramp(5000), 1000.0)});
    // The hop is 1% of 1024, which is 10.24, cut down to 10 whole samples.
    EXPECT_EQ(status(),
              "Samples 0\u20131023 of 5000  |  N=1024  |  hop=10 (1% of N)  |  continuous  |  DFT continuous  |  "
              "vertical  |  sample index  |  FFT  |  Hz  |  window=Rectangular  |  fs=1000 Hz");
    EXPECT_EQ(window->size(), QSize(2200, 640));
    EXPECT_DOUBLE_EQ(analysis_plot(0)->xAxis->range().lower, 0.0);
    // The frequency axis ends at half the sampling rate, 1000/2 = 500 Hz, and the time axis at the
    // last sample of the window, 1023.
    EXPECT_DOUBLE_EQ(analysis_plot(0)->xAxis->range().upper, 500.0);
    EXPECT_DOUBLE_EQ(time_plot(0)->xAxis->range().upper, 1023.0);
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(window->isWindow());
    // Defaults of the toolbar: Auto range and Grid on, so the manual controls are off.
    EXPECT_TRUE(auto_range()->isChecked());
    EXPECT_TRUE(grid()->isChecked());
    // The manual range controls must be disabled and not merely ignored while the automatic range
    // is on.
    EXPECT_FALSE(value_box(0)->isEnabled());
    EXPECT_FALSE(named("plotGainPlusButton")->isEnabled());
    EXPECT_EQ(speed()->value(), 4);
    EXPECT_EQ(advance()->value(), 1);
    EXPECT_FALSE(named("plotModeButton")->isChecked());
    EXPECT_FALSE(named("plotDftButton")->isChecked());
}

// 1000 goes up to 1024, while 768 lies midway between 512 and 1024 and goes down. 100000 would be
// nearer to 131072, but the length stops at 65536. The signal has only 300 samples, so the result
// depends on the setting and not on the data.
TEST_F(TimeFrequencyTest, InitialWindowLengthIsTheNearestPowerOfTwo) {
    const std::pair<long long, long long> cases[] = {{1000, 1024}, {768, 512}, {3, 4}, {100000, 65536}};
    for (const auto& [configured, n] : cases) {
        open({channel_of("a", ramp(300))}, MAGNITUDE, [configured](AppConfig& c) { c.n = configured; });
        EXPECT_EQ(window->window_length(), n) << configured;
        EXPECT_EQ(n_label()->text().toLongLong(), n);
        // In the magnitude view the engine works on the window length itself, without the doubling
        // of the autocorrelation view.
        EXPECT_EQ(window->engine_length(), static_cast<std::size_t>(n));
        EXPECT_THAT(status(), HasSubstr("  |  N=" + std::to_string(n) + "  |  "));
        window->close();
    }
}

// One channel stacks its three plots in a single vertical splitter. Three channels give a vertical
// splitter of rows, each row a horizontal splitter with the plots of one channel.
TEST_F(TimeFrequencyTest, SizesAndArrangementFollowChannelsAndView) {
    open({channel_of("a", ramp(100), 1000.0)}, PHASE);
    EXPECT_EQ(window->size(), QSize(2200, 960));
    auto* outer = window->centralWidget()->findChild<QSplitter*>();
    EXPECT_EQ(window->centralWidget()->objectName(), "plotHost");
    EXPECT_EQ(outer->orientation(), Qt::Vertical);
    EXPECT_EQ(outer->count(), 3);
    EXPECT_FALSE(outer->childrenCollapsible());
    EXPECT_EQ(outer->handleWidth(), 3);
    EXPECT_EQ(phase_plot(0)->yAxis->label(), "Phase (\u00b0)");
    EXPECT_EQ(phase_plot(0)->xAxis->label(), "Frequency (Hz)");
    window->close();

    open({channel_of("a", ramp(100)), channel_of("b", ramp(100)), channel_of("c", ramp(100))}, PHASE);
    EXPECT_EQ(window->size(), QSize(2200, 1280));
    EXPECT_EQ(window->windowTitle().toStdString(), "Time \u2013 frequency magnitude and phase \u2014 3 signals");
    // The rows are splitters as well, so the search is limited to direct children to be sure of
    // getting the outer one.
    outer = window->centralWidget()->findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(outer->count(), 3);
    for (int i = 0; i < outer->count(); ++i) {
        auto* row = qobject_cast<QSplitter*>(outer->widget(i));
        // The cast gives null for a widget that is not a splitter, and the lines below would then
        // read through it.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->orientation(), Qt::Horizontal);
        EXPECT_EQ(row->count(), 3);
    }
    EXPECT_THAT(status(), HasSubstr("  |  horizontal  |  "));
    // Every plot is framed and labelled at its bottom; legends name the channel.
    for (QCustomPlot* plot : all_plots()) {
        EXPECT_TRUE(plot->xAxis2->visible() && plot->yAxis2->visible());
        // The bottom label is needed on each plot because no plot relies on the one below it to
        // name the axis.
        EXPECT_FALSE(plot->xAxis->label().isEmpty());
        EXPECT_EQ(plot->legend->itemCount(), 1);
    }
    EXPECT_EQ(curve_of(analysis_plot(2))->name(), "run.h5 / c");
    // The time plots' x axes follow the first one.
    time_plot(0)->xAxis->setRange(10, 20);
    // Setting the range signals the change directly, so the linked axis can be read without
    // processing events first. The third plot is checked to show that the link reaches beyond the
    // neighbour.
    EXPECT_DOUBLE_EQ(time_plot(2)->xAxis->range().lower, 10.0);
}

// The two ends of the allowed number of channels: a ninth channel is dropped without an error, and
// an empty list is refused with an exception.
TEST_F(TimeFrequencyTest, KeepsTheFirstEightChannelsAndRefusesNone) {
    std::vector<PlotChannel> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(channel_of("c" + std::to_string(i), ramp(50)));
    open(nine);
    // Eight channels with two plots each make 16, where nine would make 18.
    EXPECT_EQ(all_plots().size(), 16u);
    EXPECT_EQ(window->windowTitle().toStdString(), "Time \u2013 frequency magnitude \u2014 8 signals");
    // The last plot shows c7, so the surplus is cut from the end of the list and the order is
    // kept.
    EXPECT_EQ(curve_of(analysis_plot(7))->name(), "run.h5 / c7");
    window->close();
    try {
        // The constructor is expected to throw, so the window is a local object and is not stored
        // in the fixture. FAIL() is reached only if no exception comes.
        TimeFrequencyMagnitudeWindow empty({}, false, false, false, host.get());
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "TimeFrequencyMagnitudeWindow requires at least one signal.");
    }
}

// Each analysis plot chooses its own x axis. A channel with a known rate is drawn in hertz up to
// 500, and one without a rate falls back to the coefficient index up to 1024/2 = 512.
TEST_F(TimeFrequencyTest, MixedRatesInHertzLabelEachChannel) {
    open({channel_of("a", ramp(2000), 1000.0), channel_of("b", ramp(2000))});
    EXPECT_EQ(analysis_plot(0)->xAxis->label(), "Frequency (Hz)");
    EXPECT_DOUBLE_EQ(analysis_plot(0)->xAxis->range().upper, 500.0);
    EXPECT_EQ(analysis_plot(1)->xAxis->label(), "Coefficient index");
    EXPECT_DOUBLE_EQ(analysis_plot(1)->xAxis->range().upper, 512.0);
    // A missing rate does not count as a different one: the status line gives the single known
    // rate, and says "varies" only when two known rates differ.
    EXPECT_THAT(status(), HasSubstr("  |  FFT  |  Hz  |  window=Rectangular  |  fs=1000 Hz"));
    window->close();
    open({channel_of("a", ramp(2000), 1000.0), channel_of("b", ramp(2000), 44100.0)});
    EXPECT_THAT(status(), HasSubstr("  |  fs varies"));
}

// The kind is checked right after opening, before any click, in the window itself, the status line
// and the button's tooltip.
TEST_F(TimeFrequencyTest, ConfiguredWindowKindIsInUseFromTheFirstFrame) {
    open({channel_of("a", ramp(100))}, MAGNITUDE, [](AppConfig& c) { c.dft_window = "hft95"; });
    EXPECT_EQ(window->window_kind(), "hft95");
    EXPECT_THAT(status(), HasSubstr("window=HFT95 flat-top"));
    EXPECT_EQ(windowing()->toolTip(), "Signal windowing: HFT95 flat-top. Click to choose another DFT window.");
    window->close();
    // "hann" is not accepted as a window kind here, so the view falls back to the rectangular one
    // instead of failing.
    open({channel_of("a", ramp(100))}, MAGNITUDE, [](AppConfig& c) { c.dft_window = "hann"; });
    EXPECT_EQ(window->window_kind(), "rectangular");
}

// Compares the sheet with its source function first, then looks for single rules, so that a rule
// lost from the function itself is noticed too.
TEST_F(TimeFrequencyTest, StyleSheetDropsCheckBoxesAndAddsMenuAndSplitterRules) {
    open({channel_of("a", ramp(100))});
    const QString sheet = window->styleSheet();
    EXPECT_EQ(sheet, time_frequency_style_sheet());
    EXPECT_THAT(sheet.toStdString(), Not(HasSubstr("QCheckBox")));
    for (const char* rule :
         {"QToolButton#plotDftButton:checked", "QToolButton#plotFreqAxisButton:hover",
          "QMenu::item:disabled { color: #9eb4c7; font-weight: 600; background: transparent; }",
          "QSplitter::handle { background: #1aa3c4; }", "QWidget#plotSaveCluster", "QToolButton#plotGainPlusButton"})
        EXPECT_THAT(sheet.toStdString(), HasSubstr(rule));
    EXPECT_THAT(sheet.toStdString(), Not(HasSubstr("plotZoomButton")));
}

// Pixels of a trace colour in a rendered plot: the traces really were drawn.
int pixels_of(const QImage& image, QColor color) {
    // A pixel counts only if its colour is exactly the one asked for, so the picture has to be
    // drawn without blended edges.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color) ++count;
    return count;
}

TEST_F(TimeFrequencyTest, EveryViewRendersItsTraces) {
    for (const ViewCase& c : VIEWS) {
        SCOPED_TRACE(c.title);
        open({channel_of("a", sine(5000, 10, 1024), 1000.0)}, c.flags, [](AppConfig& cfg) {
            // Antialiasing would mix the trace colour with the background and leave few exact
            // matches. The wider pen gives each trace enough pixels to pass the threshold.
            cfg.antialias = false;
            cfg.pen_width = 2.0;
        });
        show_and_lay_out();
        // The view number in the name keeps the four pictures apart in the shared temporary
        // folder.
        const QString path = QDir::temp().filePath(QString("tavrel_tf_view_%1.png").arg(static_cast<int>(c.view)));
        ASSERT_TRUE(window->grab().save(path));
        // Reading the file back shows that a complete picture was written. Its size equals the
        // window's as long as one logical pixel is one image pixel.
        const QImage image(path);
        EXPECT_EQ(image.size(), window->size());
        const QColor trace(QString::fromStdString(DEFAULT_TRACE_COLORS[0].data()));
        for (QCustomPlot* plot : all_plots()) {
            // Each plot is rendered and counted by itself. In a picture of the whole window, one
            // well-filled plot could hide that another is empty.
            const QImage picture = plot->toPixmap().toImage();
            EXPECT_GT(pixels_of(picture, trace), 100) << plot->yAxis->label().toStdString();
        }
        QFile::remove(path);
        window->close();
    }
}

}  // namespace
}  // namespace tavrel::testing
