// Renders one SVG file into a PNG or JPEG picture of a given size: how the raster pictures in
// tavrel/resources are made from their SVG sources (see render_artwork.sh).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <iostream>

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
    const int quality = args[2].endsWith(".jpg", Qt::CaseInsensitive) ? 92 : -1;
    if (!image.save(args[2], nullptr, quality)) {
        std::cerr << "cannot write " << args[2].toStdString() << "\n";
        return 1;
    }
    return 0;
}
