/*
 * Shows one HTML file in a HelpBrowser inside a dialog. The text passes from read_html through
 * fill_version to the browser, whose search paths and base URL are set beforehand. The help and
 * about dialogs only choose the title, file and icon.
 */
#include "shell/html_document_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/help_browser.h"
#include "shell/icons.h"
#include "shell/resource_folders.h"
#include "shell/screen_fit.h"
#include "shell/top_level_window.h"
#include "shell/version.h"

namespace tavrel {

namespace {

// A failed read returns a paragraph to display, so the dialog opens either way. The path is
// escaped because it becomes part of the HTML.
QString read_html(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString("<p>The document %1 could not be read.</p>").arg(path.toHtmlEscaped());
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

QString fill_version(QString html) {
    return html.replace("{{VERSION}}", VERSION_TEXT);
}

HtmlDocumentDialog::HtmlDocumentDialog(QWidget* parent, const QString& title, const QString& html_path,
                                       const QIcon& icon)
    : QDialog(parent) {
    make_top_level_window(this, title, icon);
    resize_on_screen(this, QSize(900, 680));
    setMinimumSize(640, 420);

    const QString folder = QFileInfo(html_path).absolutePath();
    const QString icons = ResourceFolders::found().icons();
    _browser = new HelpBrowser(icons, this);
    // Links open inside this browser, and external ones are not handed to the desktop's
    // applications.
    _browser->setOpenExternalLinks(false);
    _browser->setOpenLinks(true);
    _browser->setSearchPaths({icons, folder});
    // The trailing slash marks the folder as a directory. With it, a.png resolves to /r/help/a.png
    // for the folder /r/help; without it, to /r/a.png.
    _browser->document()->setBaseUrl(QUrl::fromLocalFile(folder + "/"));
    _browser->setHtml(fill_version(read_html(html_path)));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_browser);
    layout->addWidget(close_box(this));
}

HelpDialog::HelpDialog(QWidget* parent)
    : HtmlDocumentDialog(parent, "Tavrel Help", ResourceFolders::found().help() + "/tavrel_help.html", help_icon()) {}

AboutDialog::AboutDialog(QWidget* parent)
    : HtmlDocumentDialog(parent, "Tavrel", ResourceFolders::found().help() + "/tavrel_about.html", app_icon()) {}

}  // namespace tavrel
