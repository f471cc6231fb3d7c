// Renders one SVG file into a PNG or JPEG picture of a given size: how the raster pictures in
// tavrel/resources are made from their SVG sources (see render_artwork.sh).
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <exception>
#include <iostream>

#include "kaldex/output_file.h"

namespace {

// Encoded in memory first, so a failed write leaves the old picture as it was.
bool save_picture(const QImage& image, const QString& path) {
    const bool jpeg = path.endsWith(".jpg", Qt::CaseInsensitive);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, jpeg ? "JPG" : "PNG", jpeg ? 92 : -1)) return false;
    try {
        kaldex::OutputFile out(path.toStdString());
        out.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        out.commit();
        return true;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::cerr << "usage: tavrel_render_svg IN.svg OUT.png|OUT.jpg WIDTH HEIGHT\n";
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    const int width = args[3].toInt(), height = args[4].toInt();
    if (!renderer.isValid() || width <= 0 || height <= 0) {
        std::cerr << "cannot render " << args[1].toStdString() << "\n";
        return 1;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    if (!save_picture(image, args[2])) {
        std::cerr << "cannot write " << args[2].toStdString() << "\n";
        return 1;
    }
    return 0;
}
