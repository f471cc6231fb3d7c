// Plot windows on a screen smaller than their configured size: they open inside its available
// area, keep their size rule wherever it fits, let their panes shrink, and stay readable: status
// lines in light text, panes lined up, whole-number ticks on index axes, boxes that show their
// values whole.
#include <QGuiApplication>
#include <QImage>
#include <QLayoutItem>
#include <QLineEdit>
#include <QScreen>

#include <cmath>

#include "gui_time_domain_support.h"
#include "gui_time_frequency_support.h"

namespace tavrel::testing {
namespace {

QRect available_area() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A small laptop screen's available area: every window must shrink to it.
constexpr QSize SMALL_SCREEN(1024, 600);

QSize size_after_shrinking(QMainWindow* window) {
    window->resize(SMALL_SCREEN);
    QCoreApplication::processEvents();
    return window->size();
}

std::vector<PlotChannel> channels(int count, std::size_t length) {
    std::vector<PlotChannel> result;
    for (int i = 0; i < count; ++i) result.push_back(channel_of("c" + std::to_string(i), ramp(length)));
    return result;
}

// The largest grey-level difference from the first pixel: how far text stands out.
int contrast(const QImage& image) {
    const int background = qGray(image.pixel(1, 1));
    int most = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) most = std::max(most, std::abs(qGray(image.pixel(x, y)) - background));
    return most;
}

int status_contrast(QMainWindow* window) {
    return contrast(window->grab(window->statusBar()->geometry()).toImage());
}

void expect_whole_ticks(QCPAxis* axis, const std::string& what) {
    const QVector<double> ticks = axis->tickVector();
    EXPECT_FALSE(ticks.isEmpty()) << what;
    for (double tick : ticks) EXPECT_EQ(tick, std::round(tick)) << what;
}

// Every box of the toolbar, at the narrowest a layout may make it, shows in full the text of its
// widest value: an integer box its range's ends, a value box the value it holds.
void expect_boxes_fit(QToolBar* bar) {
    for (QAbstractSpinBox* box : bar->findChildren<QAbstractSpinBox*>()) {
        QString widest;
        if (auto* ints = qobject_cast<QSpinBox*>(box)) {
            widest = QString::number(ints->maximum()) + ints->suffix();
        } else if (auto* reals = qobject_cast<QDoubleSpinBox*>(box)) {
            reals->setValue(-123456789.5);
            widest = reals->text();
        }
        box->resize(QWidgetItem(box).minimumSize());
        const QLineEdit* edit = box->findChild<QLineEdit*>();
        EXPECT_GE(edit->width() - 4, edit->fontMetrics().horizontalAdvance(widest)) << widest.toStdString();
    }
}

QScreen* screen_named(const char* name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

// Whether the widget lies whole inside the window, where the user can reach it.
bool inside_window(const QWidget* widget, const QWidget* window) {
    return widget->isVisible() && window->rect().contains(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

// The toolbar's controls, left to right.
std::vector<QWidget*> controls_of(QToolBar* bar) {
    std::vector<QWidget*> controls;
    for (QAction* action : bar->actions())
        if (!action->isSeparator() && action->isVisible()) controls.push_back(bar->widgetForAction(action));
    return controls;
}

}  // namespace

TEST_F(TimeDomainTest, OpensOnTheScreenWithTheRuleSizeWhereItFits) {
    const QRect available = available_area();
    struct Case {
        int channels;
        int width, height;  // configured
        QSize rule;
    };
    const Case cases[] = {
        {16, 2200, 640, {2200, 1280}},  // the defaults: sixteen panes fit
        {1, 600, 240, {600, 240}},
        {2, 8000, 4000, {8000, 8000}},  // wider and taller than the screen
        {16, 8000, 4000, {8000, 8000}},
    };
    for (const Case& c : cases) {
        open(channels(c.channels, 100), [&c](AppConfig& config) {
            config.overlay = false;
            config.plot_width = c.width;
            config.plot_height = c.height;
        });
        EXPECT_EQ(window->size(), c.rule.boundedTo(available.size())) << c.channels << " x " << c.height;
        show_and_lay_out();
        EXPECT_TRUE(available.contains(window->frameGeometry())) << c.channels << " x " << c.height;
        EXPECT_EQ(size_after_shrinking(window), SMALL_SCREEN) << c.channels << " x " << c.height;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(TimeDomainTest, ShownWindowStaysOnScreenWhenTheLayoutChanges) {
    const QRect available = available_area();
    open(channels(16, 100), [](AppConfig& config) { config.overlay = true; });
    show_and_lay_out();
    window->move(available.right() - 100, available.bottom() - 100);
    button("Stack signals in separate panes")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.contains(window->frameGeometry()));
}

TEST_F(TimeFrequencyTest, OpensOnTheScreenWithTheRuleSizeWhereItFits) {
    const QRect available = available_area();
    open(channels(8, 64), PHASE);  // the defaults: 2200 × 1280
    EXPECT_EQ(window->size(), QSize(2200, 1280));
    window->close();
    open(channels(8, 64), PHASE, [](AppConfig& config) {
        config.plot_width = 8000;
        config.plot_height = 4000;
    });
    EXPECT_EQ(window->size(), QSize(8000, 8000).boundedTo(available.size()));
    show_and_lay_out();
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    EXPECT_EQ(size_after_shrinking(window), SMALL_SCREEN);
    window->close();
    open(channels(1, 64), PHASE, [](AppConfig& config) {
        config.plot_width = 640;
        config.plot_height = 300;
    });
    EXPECT_EQ(window->size(), QSize(640, 450));
}

// On screens narrower than the toolbar, the window opens inside the screen, and the controls
// without room in the toolbar's row stay reachable through its extension button.
TEST_F(TimeFrequencyTest, OnScreensNarrowerThanTheToolbarItOpensInsideWithTheExtensionButton) {
    for (const char* name : {"test-desktop", "test-laptop"}) {
        QScreen* screen = screen_named(name);
        ASSERT_NE(screen, nullptr) << name;
        for (const ViewFlags view : {PHASE, AUTOCORRELATION}) {
            SCOPED_TRACE(std::string(name) + (view.phase ? " phase" : " autocorrelation"));
            host->setScreen(screen);  // the window opens on its parent's screen
            host->setGeometry(screen->availableGeometry().adjusted(100, 100, -100, -100));
            open(channels(8, 64), view);
            show_and_lay_out();
            EXPECT_TRUE(screen->availableGeometry().contains(window->frameGeometry()));
            QToolBar* bar = toolbar();
            ASSERT_LT(bar->width(), bar->sizeHint().width());  // the whole row cannot fit
            auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
            ASSERT_NE(more, nullptr);
            EXPECT_TRUE(inside_window(more, window));
            // The row shows the toolbar's first controls; the rest wait behind the extension button.
            const std::vector<QWidget*> controls = controls_of(bar);
            EXPECT_TRUE(inside_window(controls.front(), window));
            EXPECT_FALSE(controls.back()->isVisible());
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(TimeDomainTest, StatusLineStandsOutFromTheChrome) {
    open(channels(2, 100));
    show_and_lay_out();
    EXPECT_GE(status_contrast(window), 128);
}

TEST_F(TimeFrequencyTest, StatusLineStandsOutFromTheChrome) {
    open(channels(2, 64));
    show_and_lay_out();
    EXPECT_GE(status_contrast(window), 128);
}

TEST_F(TimeDomainTest, StackedPanesLineUpTheirDataAreas) {
    std::vector<double> wide = ramp(100);
    for (double& v : wide) v = -1e7 * v;
    open({channel_of("small", ramp(100)), channel_of("wide", wide), channel_of("tiny", constant(100, 0.5))},
         [](AppConfig& config) { config.overlay = false; });
    show_and_lay_out();
    const std::vector<QCustomPlot*> panes = plots();
    ASSERT_EQ(panes.size(), 3u);
    for (QCustomPlot* pane : panes) {
        EXPECT_EQ(pane->axisRect()->left(), panes[1]->axisRect()->left());
        EXPECT_EQ(pane->axisRect()->right(), panes[1]->axisRect()->right());
    }
}

TEST_F(TimeFrequencyTest, PlotsOfOneColumnLineUp) {
    std::vector<double> wide = ramp(64);
    for (double& v : wide) v = -1e7 * v;
    for (const ViewFlags view : {MAGNITUDE, PHASE}) {
        open({channel_of("small", ramp(64)), channel_of("wide", wide)}, view);
        show_and_lay_out();
        for (std::size_t column = 0; column < plots_per_channel(); ++column)
            EXPECT_EQ(all_plots()[column]->axisRect()->left(),
                      all_plots()[plots_per_channel() + column]->axisRect()->left())
                << column;
        window->close();
        // One channel: its plots are one column.
        open({channel_of("wide", wide)}, view);
        show_and_lay_out();
        for (QCustomPlot* plot : all_plots()) EXPECT_EQ(plot->axisRect()->left(), time_plot(0)->axisRect()->left());
        window->close();
    }
}

TEST_F(TimeDomainTest, SampleAxisTicksAreWholeSamples) {
    open({channel_of("a", ramp(5))}, [](AppConfig& config) { config.n = 4; });
    show_and_lay_out();
    expect_whole_ticks(plots()[0]->xAxis, "sample axis");
}

TEST_F(TimeFrequencyTest, IndexAxesTickWholeIndices) {
    open({channel_of("a", ramp(8))}, MAGNITUDE, [](AppConfig& config) {
        config.n = 4;
        config.freq_axis = "index";
    });
    show_and_lay_out();
    expect_whole_ticks(time_plot(0)->xAxis, "sample axis");
    expect_whole_ticks(analysis_plot(0)->xAxis, "bin index axis");
    window->close();
    open({channel_of("a", ramp(8))}, AUTOCORRELATION, [](AppConfig& config) { config.n = 4; });
    show_and_lay_out();
    expect_whole_ticks(analysis_plot(0)->xAxis, "lag axis");
}

TEST_F(TimeDomainTest, BoxesShowTheirLargestValuesWhole) {
    open(channels(1, 100));
    show_and_lay_out();
    EXPECT_TRUE(named("plotExitButton")->isVisible());  // the whole toolbar fits the default width
    expect_boxes_fit(toolbar());
}

TEST_F(TimeFrequencyTest, BoxesShowTheirLargestValuesWhole) {
    open(channels(1, 64));
    show_and_lay_out();
    expect_boxes_fit(toolbar());
}

}  // namespace tavrel::testing
