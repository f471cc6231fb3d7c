// Column strokes set as pixels: the same pixels the raster engine strokes, or nothing drawn
// where it could not promise that.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <random>

#include "plots/common/stroke_pixels.h"

namespace tavrel::testing {
namespace {

// Draws the same vertical lines twice, once with QPainter::drawLines and once with
// draw_strokes_as_pixels, and compares the resulting images. Both runs start from the same filled
// surface and use the same transform and clip, so a difference can come only from the strokes. The
// lines are random but seeded, so a failing seed can be run again. A second test covers input the
// function must refuse, where it has to return false and leave the image as it was.
constexpr int W = 120;
constexpr int H = 60;

// The fill is opaque and not black, so a pixel wrongly left at zero would show up.
QImage blank(QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
    QImage image(W, H, format);
    image.fill(QColor(0x1a, 0x23, 0x30));
    return image;
}

// The strokes are set in a 32-bit image itself, and reach any other device through an image.
enum class Device { OpaqueImage, Image, Pixmap };

struct Drawn {
    QImage stroked;
    QImage pixels;
    // What draw_strokes_as_pixels returned; when false, the pixels image holds only the
    // background.
    bool set = false;
};

// Each call paints on a fresh surface, so the two runs cannot affect each other.
template <class Paint>
QImage painted_on(Device device, Paint&& paint) {
    const QImage::Format format =
        device == Device::OpaqueImage ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (device != Device::Pixmap) {
        QImage image = blank(format);
        QPainter painter(&image);
        paint(painter);
        // The painter has to finish before the image is handed back.
        painter.end();
        return image;
    }
    QPixmap pixmap = QPixmap::fromImage(blank(format));
    QPainter painter(&pixmap);
    paint(painter);
    painter.end();
    // Converted back to the starting format, because images of different formats do not compare
    // equal.
    return pixmap.toImage().convertToFormat(format);
}

Drawn draw_both(const QVector<QLineF>& lines, const QPen& pen, const QRect& clip, const QTransform& transform = {},
                Device device = Device::Image) {
    // The transform is set before the clip, so the clip is in the painter's coordinates and moves
    // too: under a shift of (7, -3), a clip starting at (10, 5) starts at (17, 2) on the device.
    const auto prepare = [&](QPainter& painter) {
        painter.setTransform(transform);
        painter.setClipRect(clip);
    };
    Drawn drawn;
    drawn.stroked = painted_on(device, [&](QPainter& painter) {
        prepare(painter);
        painter.setPen(pen);
        painter.drawLines(lines);
    });
    QImage scratch;
    drawn.pixels = painted_on(device, [&](QPainter& painter) {
        prepare(painter);
        // The pen goes in as an argument here; the painter's own pen stays at its default.
        drawn.set = draw_strokes_as_pixels(painter, pen, lines, scratch);
    });
    return drawn;
}

// The ranges reach 3 pixels past the sides and 8 past the top and bottom, so some strokes are cut
// at the edges or miss the image altogether. The same seed gives the same lines.
QVector<QLineF> random_columns(unsigned seed, bool whole_pixels) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(-3.0, W + 3.0);
    std::uniform_real_distribution<double> y(-8.0, H + 8.0);
    QVector<QLineF> lines;
    for (int i = 0; i < 80; ++i) {
        double column = x(random);
        double y1 = y(random);
        double y2 = i % 4 == 0 ? y1 + 1.0 : y(random);  // every fourth a flat stroke: a two-pixel dot
        if (whole_pixels) {
            column = std::round(column);
            y1 = std::round(y1);
            y2 = std::round(y2);
        }
        lines.append(QLineF(column, y1, column, y2));
    }
    return lines;
}

TEST(StrokePixels, MatchTheStrokerPixelForPixel) {
    struct Case {
        const char* name;
        QColor colour;
        double width;
        QRect clip;
        QTransform transform;
        bool whole_pixels;
    };
    // Covers x from 10 to 99 and y from 5 to 49, well within the 120 x 60 image, so strokes are
    // also cut by the clip and not just by the image's edge.
    const QRect inside(10, 5, 90, 45);
    const Case cases[] = {
        {"fractional positions", QColor("#3ec6e0"), 1.0, inside, {}, false},
        {"whole pixels", QColor("#f0c14a"), 1.0, inside, {}, true},
        {"clip a pixel above its rectangle", QColor("#3ec6e0"), 1.0, inside.translated(0, -1), {}, false},
        {"hairline pen", QColor("#3ec6e0"), 0.0, inside, {}, false},
        {"moved by whole pixels", QColor("#f0c14a"), 1.0, inside, QTransform::fromTranslate(7, -3), false},
    };
    for (const Device device : {Device::OpaqueImage, Device::Image, Device::Pixmap})
        for (const Case& c : cases)
            for (unsigned seed = 1; seed <= 20; ++seed) {
                QPen pen(c.colour);
                pen.setWidthF(c.width);
                const Drawn drawn = draw_both(random_columns(seed, c.whole_pixels), pen, c.clip, c.transform, device);
                // Checked before the pixels, so that a refusal is told apart from strokes set
                // wrongly.
                ASSERT_TRUE(drawn.set) << c.name;
                ASSERT_EQ(drawn.pixels, drawn.stroked)
                    << c.name << ", device " << static_cast<int>(device) << ", seed " << seed;
            }
}

TEST(StrokePixels, DrawNothingWhereThePixelsCouldDiffer) {
    struct Case {
        const char* name;
        QVector<QLineF> lines;
        QColor colour;
        double width;
        QTransform transform;
        bool antialiased;
    };
    // Two plain columns shared by the cases, so that the pen, transform or antialiasing is what
    // brings the refusal. The sloped case has its own lines: one column, then one slope, which
    // must refuse both.
    const QVector<QLineF> columns{QLineF(10.5, 5, 10.5, 40), QLineF(11.5, 8, 11.5, 30)};
    const QColor opaque("#3ec6e0");
    const Case cases[] = {
        {"a sloped line", {QLineF(10.5, 5, 10.5, 40), QLineF(11, 8, 12, 30)}, opaque, 1.0, {}, false},
        {"a translucent pen", columns, QColor(0x3e, 0xc6, 0xe0, 128), 1.0, {}, false},
        {"a wide pen", columns, opaque, 2.0, {}, false},
        {"a scaled painter", columns, opaque, 1.0, QTransform::fromScale(2, 2), false},
        {"half-pixel moves", columns, opaque, 1.0, QTransform::fromTranslate(0.5, 0), false},
        {"antialiasing", columns, opaque, 1.0, {}, true},
    };
    for (const Case& c : cases) {
        QImage image = blank();
        // A cheap copy that shares its data until the painter first writes to the image, so it
        // keeps the untouched pixels.
        const QImage before = image;
        QImage scratch;
        QPainter painter(&image);
        painter.setTransform(c.transform);
        painter.setRenderHint(QPainter::Antialiasing, c.antialiased);
        QPen pen(c.colour);
        pen.setWidthF(c.width);
        EXPECT_FALSE(draw_strokes_as_pixels(painter, pen, c.lines, scratch)) << c.name;
        painter.end();
        EXPECT_EQ(image, before) << c.name;
    }
}

}  // namespace
}  // namespace tavrel::testing
