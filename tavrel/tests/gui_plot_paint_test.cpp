// A plot widget paints what the library's own widget paints: its opaque buffer, its legend
// entries measured once, its frame lines without ticks, its trace pixels reckoned from a copy
// of the axes and its background, grid and axes painted once for the frames that change only
// the data change the speed, not the picture, also after a name, a font, a range, the
// background or the layers change.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QPalette>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "plots/common/axis_pixels.h"
#include "plots/common/channel_trace.h"
#include "plots/common/plot_widget.h"
#include "plots/common/style.h"
#include "plots/common/trace.h"

namespace tavrel::testing {
namespace {

constexpr QSize SIZE(420, 260);

// New points for a trace of the plot, a pattern of the seed's.
void set_points(QCustomPlot* plot, int trace, int seed) {
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < 200; ++i) {
        x.push_back(i);
        y.push_back((i * (37 + seed) % 23) / 23.0);
    }
    static_cast<TraceCurve*>(plot->plottable(trace))
        ->set_points(std::move(x), std::move(y), TraceCurve::Connect::Sequence);
}

// The same styled plot with one trace, on the widget given.
void dress(QCustomPlot* plot, const QString& name) {
    style_plot(plot, PlotStyle{});
    set_plot_grid(plot, PlotStyle{}, true, 0.3);
    plot->xAxis->setLabel("Time (s)");
    plot->yAxis->setLabel("Amplitude");
    plot->legend->setVisible(true);
    add_channel_trace(plot, TraceLook{QColor("#3ec6e0")}, name);
    set_points(plot, 0, 0);
    plot->xAxis->setRange(0, 199);
    plot->yAxis->setRange(-0.1, 1.1);
    plot->resize(SIZE);
}

// The library's widget and legend entry, with framing axes that keep their zero-length ticks,
// set up for frames as ours is.
std::unique_ptr<QCustomPlot> library_plot(const QString& name) {
    auto plot = std::make_unique<QCustomPlot>();
    plot->setAttribute(Qt::WA_OpaquePaintEvent);
    plot->layer("overlay")->setMode(QCPLayer::lmLogical);
    dress(plot.get(), name);
    QCPAbstractPlottable* curve = plot->plottable(0);
    curve->removeFromLegend();
    curve->addToLegend();
    for (QCPAxis* axis : {plot->xAxis2, plot->yAxis2}) axis->setTicks(true);
    return plot;
}

std::unique_ptr<QCustomPlot> our_plot(const QString& name) {
    std::unique_ptr<QCustomPlot> plot(new_plot_widget());
    dress(plot.get(), name);
    return plot;
}

QImage shown(QCustomPlot* plot) {
    plot->replot();
    return plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(PlotPaint, SameAsTheLibrarysWidgetAfterEachChange) {
    struct Step {
        const char* name;
        void (*change)(QCustomPlot*);
    };
    const Step steps[] = {
        {"first paint", [](QCustomPlot*) {}},
        {"a longer name", [](QCustomPlot* p) { p->plottable(0)->setName("a longer name / channel 12"); }},
        {"a larger legend font",
         [](QCustomPlot* p) {
             QFont font = p->legend->item(0)->font();
             font.setPointSize(font.pointSize() + 3);
             p->legend->item(0)->setFont(font);
         }},
        {"a taller icon", [](QCustomPlot* p) { p->legend->setIconSize(40, 30); }},
        {"new axis titles",
         [](QCustomPlot* p) {
             p->xAxis->setLabel("Frequency (Hz)");
             p->yAxis->setLabel("Magnitude (dB)");
         }},
        {"larger title and tick label fonts",
         [](QCustomPlot* p) {
             QFont font = p->yAxis->labelFont();
             font.setPointSize(font.pointSize() + 4);
             p->yAxis->setLabelFont(font);
             p->xAxis->setTickLabelFont(font);
         }},
        {"titles on the frame axes",
         [](QCustomPlot* p) {
             p->xAxis2->setLabel("Top");
             p->yAxis2->setLabel("Right");
         }},
        {"an empty title", [](QCustomPlot* p) { p->xAxis->setLabel(""); }},
        {"a light background", [](QCustomPlot* p) { p->setBackground(QColor("#ffffff")); }},
        // What lies behind a translucent plot is painted first, the same for both.
        {"a translucent background",
         [](QCustomPlot* p) {
             p->setAttribute(Qt::WA_OpaquePaintEvent, false);
             p->setBackground(QColor(40, 200, 90, 100));
         }},
        {"opaque again",
         [](QCustomPlot* p) {
             p->setAttribute(Qt::WA_OpaquePaintEvent, true);
             p->setBackground(QColor("#1a2330"));
         }},
        {"resized", [](QCustomPlot* p) { p->resize(SIZE + QSize(60, 30)); }},
        // The background, grid and axes painted once stand for a fresh paint after each of these.
        {"new data", [](QCustomPlot* p) { set_points(p, 0, 5); }},
        {"a new time range", [](QCustomPlot* p) { p->xAxis->setRange(20, 150); }},
        {"data across the frame", [](QCustomPlot* p) { p->yAxis->setRange(0.2, 0.8); }},
        {"ticks into the data", [](QCustomPlot* p) { p->yAxis->setTickLength(6, 0); }},
        {"sub ticks into the data", [](QCustomPlot* p) { p->xAxis->setSubTickLength(3, 0); }},
        {"tick labels in another format",
         [](QCustomPlot* p) {
             p->yAxis->setNumberFormat("eb");
             p->yAxis->setNumberPrecision(1);
         }},
        {"a reversed axis", [](QCustomPlot* p) { p->xAxis->setRangeReversed(true); }},
        {"a dimmer grid", [](QCustomPlot* p) { set_plot_grid(p, PlotStyle{}, true, 0.7); }},
        {"no grid", [](QCustomPlot* p) { set_plot_grid(p, PlotStyle{}, false, 0.7); }},
        {"another theme",
         [](QCustomPlot* p) {
             const PlotStyle light{true, QColor("#f4f4f0"), QColor("#202830")};
             p->setBackground(light.background);
             p->axisRect()->setBackground(light.background);
             for (QCPAxis* axis : p->axisRect()->axes()) {
                 axis->setBasePen(QPen(light.foreground));
                 axis->setTickPen(QPen(light.foreground));
                 axis->setSubTickPen(QPen(light.foreground));
                 axis->setTickLabelColor(light.foreground);
                 axis->setLabelColor(light.foreground);
             }
             set_plot_grid(p, light, true, 0.3);
         }},
        // The library's frame axes draw their zero-length ticks over the line: in its colour here.
        {"a thicker frame",
         [](QCustomPlot* p) {
             for (auto set : {&QCPAxis::setBasePen, &QCPAxis::setTickPen, &QCPAxis::setSubTickPen})
                 (p->xAxis2->*set)(QPen(Qt::darkRed, 3));
         }},
        {"the legend moved",
         [](QCustomPlot* p) { p->axisRect()->insetLayout()->elementAt(0)->setMargins(QMargins(30, 40, 0, 0)); }},
        {"a trace added",
         [](QCustomPlot* p) {
             add_channel_trace(p, TraceLook{QColor("#e0a03e")}, "b.h5 / y").curve->removeFromLegend();
             set_points(p, 2, 3);
         }},
        {"the trace removed",
         [](QCustomPlot* p) {
             p->removePlottable(3);  // its markers
             p->removePlottable(2);
         }},
        {"hidden and shown again",
         [](QCustomPlot* p) {
             p->hide();
             p->replot();
             p->show();
         }},
        {"a new data-area colour", [](QCustomPlot* p) { p->axisRect()->setBackground(QColor("#303a48")); }},
        {"an axis hidden", [](QCustomPlot* p) { p->yAxis2->setVisible(false); }},
        {"the grid layer hidden", [](QCustomPlot* p) { p->layer("grid")->setVisible(false); }},
        {"the same again", [](QCustomPlot*) {}},
    };
    const auto ours = our_plot("a.h5 / x");
    const auto theirs = library_plot("a.h5 / x");
    ASSERT_NE(qobject_cast<QCPPlottableLegendItem*>(ours->legend->item(0)), nullptr);
    for (const Step& step : steps) {
        step.change(ours.get());
        step.change(theirs.get());
        const QImage a = shown(ours.get());
        const QImage b = shown(theirs.get());
        ASSERT_EQ(a.size(), b.size()) << step.name;
        EXPECT_TRUE(a == b) << step.name;
        EXPECT_EQ(ours->legend->item(0)->outerRect(), theirs->legend->item(0)->outerRect()) << step.name;
        // A click on a title, its tick labels or its line finds the same part of the axis.
        for (int x = 0; x < a.width(); x += 3)
            for (int y = 0; y < a.height(); y += 3)
                for (const auto axis : {&QCustomPlot::xAxis, &QCustomPlot::yAxis, &QCustomPlot::yAxis2})
                    ASSERT_EQ((ours.get()->*axis)->getPartAt(QPointF(x, y)),
                              (theirs.get()->*axis)->getPartAt(QPointF(x, y)))
                        << step.name << " at " << x << ", " << y;
    }
}

// The widget rendered into an image of its size over a colour no plot has, in the region alone,
// each pixel in its place.
QImage rendered(QWidget* widget, const QRegion& region) {
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    widget->render(&image, region.boundingRect().topLeft(), region);
    return image;
}

// Painted into a window, at an offset and in parts, the plot paints what the library's widget
// shows of itself, and nothing outside the parts: its layers are drawn straight into the window.
TEST(PlotPaint, PaintsInAWindowWhatTheLibrarysWidgetShows) {
    struct Case {
        const char* name;
        QRegion region;  // in plot pixels
    };
    const Case cases[] = {
        {"whole", QRegion(QRect(QPoint(0, 0), SIZE))},
        {"a part across the data area", QRegion(100, 50, 150, 120)},
        {"two parts", QRegion(QRect(10, 10, 120, 90)) + QRegion(QRect(200, 120, 90, 100))},
    };
    const QPoint at(37, 23);
    QWidget window;
    window.resize(SIZE + QSize(80, 60));
    std::unique_ptr<QCustomPlot> ours = our_plot("a.h5 / x");
    ours->setParent(&window);
    ours->move(at);
    ours->show();
    const auto theirs = library_plot("a.h5 / x");
    // Column strokes, which are set as pixels in the window's image.
    for (QCustomPlot* plot : {ours.get(), theirs.get()}) {
        std::vector<double> x;
        std::vector<double> y;
        for (int i = 0; i < 400; ++i) {
            x.push_back(i / 2 + 0.25);
            y.push_back(i % 2 ? (i * 37 % 23) / 23.0 : (i * 11 % 7) / 14.0);
        }
        static_cast<TraceCurve*>(plot->plottable(0))
            ->set_points(std::move(x), std::move(y), TraceCurve::Connect::Sequence, true);
    }
    ours->replot();
    theirs->replot();
    for (const Case& c : cases) {
        const QImage expected = rendered(theirs.get(), c.region);
        const QImage got = rendered(&window, c.region.translated(at)).copy(QRect(at, SIZE));
        EXPECT_TRUE(got == expected) << c.name;
    }
    ours.release();  // the window owns it now
}

// The window's own image as its last repaint left it.
QImage window_image(QWidget& window) {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    return static_cast<QImage*>(window.backingStore()->paintDevice())->convertToFormat(QImage::Format_RGB32);
}

// Plots replotted together paint side by side into the window, each what the library's widget
// shows in its own place, with what lies over a plot left alone; a plot replotted alone later
// paints itself again.
TEST(PlotPaint, PlotsReplottedTogetherPaintWhatTheLibrarysWidgetsShow) {
    QWidget window;
    window.resize(2 * SIZE.width() + 30, 2 * SIZE.height() + 30);
    std::vector<QCustomPlot*> ours;
    std::vector<std::unique_ptr<QCustomPlot>> theirs;
    for (int k = 0; k < 4; ++k) {
        QCustomPlot* plot = new_plot_widget();
        plot->setParent(&window);
        dress(plot, QString("p%1.h5 / x").arg(k));
        plot->move(10 + (k % 2) * (SIZE.width() + 10), 10 + (k / 2) * (SIZE.height() + 10));
        ours.push_back(plot);
        theirs.push_back(library_plot(QString("p%1.h5 / x").arg(k)));
    }
    auto* cover = new QWidget(&window);  // above the last plot, which must not paint over it
    cover->setAutoFillBackground(true);
    cover->setPalette(QPalette(Qt::magenta));
    cover->setGeometry(ours[3]->geometry().adjusted(50, 40, -200, -100));
    window.show();
    window_image(window);
    const auto check = [&](const char* step) {
        const QImage image = window_image(window);
        for (std::size_t k = 0; k < ours.size(); ++k) {
            QImage expected = shown(theirs[k].get());
            if (k == 3) {
                QPainter over(&expected);
                over.fillRect(cover->geometry().translated(-ours[3]->pos()), Qt::magenta);
            }
            EXPECT_TRUE(image.copy(ours[k]->geometry()) == expected) << step << ", plot " << k;
        }
    };
    for (int seed = 1; seed <= 2; ++seed) {
        for (std::size_t k = 0; k < ours.size(); ++k) {
            set_points(ours[k], 0, seed + static_cast<int>(k));
            set_points(theirs[k].get(), 0, seed + static_cast<int>(k));
            ours[k]->yAxis->setRange(-0.1 * seed, 1.0 + 0.2 * seed);
            theirs[k]->yAxis->setRange(-0.1 * seed, 1.0 + 0.2 * seed);
        }
        replot_together(ours);
        check("together");
    }
    set_points(ours[1], 0, 9);
    set_points(theirs[1].get(), 0, 9);
    ours[1]->replot();
    check("one alone");
}

// A picture laid out for another size (an export) is not what the next paint shows.
TEST(PlotPaint, PaintsAsLaidOutForItselfAfterAnExport) {
    const auto ours = our_plot("a.h5 / x");
    const auto theirs = library_plot("a.h5 / x");
    const QImage a = shown(ours.get());
    ASSERT_TRUE(a == shown(theirs.get()));
    QImage exported(SIZE.width() * 2, SIZE.height() / 2, QImage::Format_RGB32);
    QCPPainter painter(&exported);
    ours->toPainter(&painter, exported.width(), exported.height());
    painter.end();
    EXPECT_TRUE(ours->grab().toImage().convertToFormat(QImage::Format_RGB32) == a);
}

// The ranges the axes are fitted to: the finite values' extremes, none without one.
TEST(PlotPaint, TraceRangesAreTheFiniteExtremes) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> values;
        bool found;
        double lo;
        double hi;
    };
    const Case cases[] = {
        {"plain", {3.0, -1.5, 2.0}, true, -1.5, 3.0},
        {"gaps and infinities", {nan, inf, 4.0, -inf, nan, -2.0}, true, -2.0, 4.0},
        {"one value", {nan, 7.25}, true, 7.25, 7.25},
        {"nothing finite", {nan, inf, -inf}, false, 0.0, 0.0},
        {"empty", {}, false, 0.0, 0.0},
    };
    QCustomPlot plot;
    auto* curve = new TraceCurve(plot.xAxis, plot.yAxis);
    for (const Case& c : cases) {
        curve->set_points(c.values, c.values, TraceCurve::Connect::Sequence);
        for (const bool key : {true, false}) {
            bool found = !c.found;
            const QCPRange range = key ? curve->getKeyRange(found) : curve->getValueRange(found);
            EXPECT_EQ(found, c.found) << c.name;
            if (!c.found) continue;
            EXPECT_EQ(range.lower, c.lo) << c.name;
            EXPECT_EQ(range.upper, c.hi) << c.name;
        }
    }
}

TEST(PlotPaint, AxisPixelsAreTheAxissOwn) {
    struct Case {
        const char* name;
        double lower;
        double upper;
        bool reversed;
        bool logarithmic;
    };
    const Case cases[] = {
        {"unit range", 0.0, 1.0, false, false},       {"far from zero", 1.0e6 + 0.25, 1.0e6 + 4096.75, false, false},
        {"tiny span", -3.0e-9, 5.0e-9, false, false}, {"reversed", -2.0, 7.5, true, false},
        {"logarithmic", 1.0, 1.0e4, false, true},
    };
    QCustomPlot plot;
    plot.resize(SIZE);
    for (const Case& c : cases)
        for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
            axis->setRange(c.lower, c.upper);
            axis->setRangeReversed(c.reversed);
            axis->setScaleType(c.logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
            plot.replot();
            const AxisPixels pixels(axis);
            for (int i = -20; i <= 120; ++i) {
                const double value = c.lower + (c.upper - c.lower) * i / 100.0 + 1.0e-3 * i * i;
                if (c.logarithmic && value <= 0) continue;
                ASSERT_EQ(pixels(value), axis->coordToPixel(value)) << c.name << " at " << value;
            }
        }
}

}  // namespace
}  // namespace tavrel::testing
