// Frames of the time-domain window as painted: after a step of the segment the picture on the
// screen is the plot's present state (the new segment, the new tick labels), and a picture saved
// after such frames holds the traces.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

#include "gui_time_domain_support.h"
#include "plots/common/plot_common.h"
#include "plots/export/plot_export.h"

namespace tavrel::testing {
namespace {

// Long enough that every plot draws column strokes, the dense trace.
std::vector<double> wobble(std::size_t n, double period) {
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = std::sin(static_cast<double>(i) / period) + 0.3 * std::sin(static_cast<double>(i) / 7.0);
    return values;
}

// Pixels plainly apart (a colour distance above 90), not a level or two of antialiasing.
int pixels_apart(const QImage& a, const QImage& b) {
    int apart = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            apart += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 90;
        }
    return apart;
}

int pixels_of(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

class TimeDomainFramesTest : public TimeDomainTest {
  protected:
    void open_dense() {
        open({channel_of("a", wobble(400'000, 900.0)), channel_of("b", wobble(400'000, 2000.0))}, [](AppConfig& c) {
            c.n = 100'000;
            c.plot_width = 900;
            c.plot_height = 300;
            c.overlay = false;
        });
        show_and_lay_out();
    }
    /// Steps as a user does and lets the window paint, as the event loop would before the next step.
    void step(int times) {
        for (int i = 0; i < times; ++i) {
            next()->click();
            for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
        }
    }
};

TEST_F(TimeDomainFramesTest, AStepPaintsTheNewSegmentAndItsTickLabels) {
    open_dense();
    ASSERT_EQ(plots().size(), 2u);
    std::vector<QImage> before;
    for (QCustomPlot* plot : plots()) before.push_back(plot->grab().toImage());
    const QStringList first_labels = plots()[0]->xAxis->tickVectorLabels().toList();
    step(20);  // 20 % of a window on: the ticks have moved on
    EXPECT_NE(plots()[0]->xAxis->tickVectorLabels().toList(), first_labels);
    for (std::size_t i = 0; i < plots().size(); ++i) {
        QCustomPlot* plot = plots()[i];
        EXPECT_DOUBLE_EQ(plot->xAxis->range().lower, 20'000.0);
        const QImage shown = plot->grab().toImage();
        plot->replot(QCustomPlot::rpImmediateRefresh);  // every layer drawn anew from the plot's state
        const QImage fresh = plot->grab().toImage();
        EXPECT_GT(pixels_apart(before[i], fresh), 500) << "the step must change the picture, plot " << i;
        EXPECT_EQ(shown, fresh) << "plot " << i;
    }
}

TEST_F(TimeDomainFramesTest, PicturesSavedAfterStepsHoldTheTraces) {
    open_dense();
    step(5);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString png = folder.filePath("frame.png");
    save_widget_image(window->centralWidget(), png, "PNG");
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(pixels_of(image, QColor(QString::fromStdString(trace_color(host->config(), 0)))), 1000);
    EXPECT_GT(pixels_of(image, QColor(QString::fromStdString(trace_color(host->config(), 1)))), 1000);

    const QString svg = folder.filePath("frame.svg");
    save_widget_image(window->centralWidget(), svg, "SVG");
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("<image"));  // the strokes stay vectors
    EXPECT_TRUE(text.contains(QColor(QString::fromStdString(trace_color(host->config(), 0))).name().toLatin1()));
}

}  // namespace
}  // namespace tavrel::testing
