/*
 * Resolves the images of a rich-text document to files on disk. For an image request, loadResource
 * walks the paths from image_candidates and loads the first that is a file. Other resources, and
 * images without such a file, go to QTextBrowser and its own search.
 */
#include "shell/help_browser.h"

#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTextDocument>

namespace tavrel {

namespace {

// The suffix alone decides, in any letter case. An SVG that cannot be parsed still gives a
// transparent square and not a null pixmap.
QPixmap load_image(const QString& path) {
    if (QFileInfo(path).suffix().compare("svg", Qt::CaseInsensitive) != 0) return QPixmap(path);
    QPixmap pixmap(HTML_SVG_IMAGE_SIZE, HTML_SVG_IMAGE_SIZE);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(pixmap.rect()));
    }
    return pixmap;
}

}  // namespace

HelpBrowser::HelpBrowser(const QString& icons_folder, QWidget* parent)
    : QTextBrowser(parent), _icons_folder(icons_folder) {}

// With the icons folder /r/icons, the URL img/a.svg gives img/a.svg under the working directory,
// then /r/icons/a.svg. A file URL first gives its local path and its namesake in the icons folder;
// its full text is then tried as a path too, and the repeated icons entry is dropped.
QStringList HelpBrowser::image_candidates(const QUrl& url) const {
    QStringList candidates;
    const auto add = [&candidates](const QString& path) {
        if (!path.isEmpty() && !candidates.contains(path)) candidates.append(path);
    };
    const auto in_icons = [this](const QString& path) {
        const QString name = QFileInfo(path).fileName();
        return name.isEmpty() ? QString() : _icons_folder + "/" + name;
    };
    if (url.isLocalFile()) {
        add(url.toLocalFile());
        add(in_icons(url.toLocalFile()));
    }
    const QString text = url.toString();
    if (!text.isEmpty()) {
        add(QFileInfo(text).absoluteFilePath());
        add(in_icons(text));
    }
    return candidates;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& url) {
    if (type == QTextDocument::ImageResource) {
        for (const QString& path : image_candidates(url)) {
            if (QFileInfo(path).isFile()) return load_image(path);
        }
    }
    return QTextBrowser::loadResource(type, url);
}

}  // namespace tavrel
