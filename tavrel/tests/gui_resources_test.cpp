// The packaged icons, the help and about documents, and the identity, author and
// acknowledgments windows with their look-up order.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolBar>
#include <functional>

#include "app/main_window.h"
#include "shell/about_windows.h"
#include "shell/help_browser.h"
#include "shell/html_document_dialog.h"
#include "shell/icons.h"
#include "shell/identity_window.h"
#include "shell/resource_folders.h"

namespace tavrel {
namespace {

// Checks where icons, documents and information windows find their files, and what they show when
// a file is missing. Helpers write small files and pictures into temporary folders. The tests then
// build an icon, browser or dialog on those paths and read back its sizes, text and pixmaps. A
// file must be written before the dialog that shows it is built, so a test builds a new dialog
// after each change. Other tests read the shipped resource folders and fail when something there
// is missing or unreadable.
QList<QSize> squares(std::initializer_list<int> sides) {
    QList<QSize> sizes;
    for (const int side : sides) sizes.append(QSize(side, side));
    return sizes;
}

// One pixel with an alpha above zero is enough. A null pixmap becomes an image of zero height, so
// the loops do not run and the answer is false.
bool has_opaque_pixel(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) return true;
        }
    }
    return false;
}

// Opening a file for writing does not create its folders, so the path is made first. The file is
// flushed and closed when the function returns, so callers can read it at once. A failed ASSERT
// leaves only this function; the calling test goes on.
void write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file format follows from the extension of the path, and the tests use both png and jpg. The
// fill is needed because a new QImage holds undefined pixels.
void write_picture(const QString& path, QSize size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path));
}

// Its own size is 10 x 10, so a pixmap of another size shows that the loader, not the file, chose
// the size.
constexpr const char* SQUARE_SVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="#1aa3c4"/></svg>)";

struct NamedIcon {
    // Printed by SCOPED_TRACE, so that a failure in the loop tells which icon it belongs to.
    const char* name;
    // A function rather than a finished icon: the table is filled before main runs, when no
    // application object exists yet, and a QPixmap needs one.
    std::function<QIcon()> make;
    // Side of the smaller square in pixels. The test expects a second square of twice the side, so
    // 32 stands for 32 and 64, and 96 for 96 and 192.
    int size;
};

const NamedIcon SVG_ICONS[] = {
    {"open", open_file_icon, 32},
    {"summarize", summarize_icon, 32},
    {"clear", clear_icon, 32},
    {"help", help_icon, 32},
    {"system configuration", system_configuration_icon, 32},
    {"parameters", app_parameters_icon, 32},
    {"colours", app_color_configuration_icon, 32},
    {"exit", exit_icon, 96},
    {"signal mode", signal_mode_toggle_icon, 96},
    {"signal name", signal_name_toggle_icon, 96},
    {"layout", plot_window_mode_toggle_icon, 96},
    {"time axis", time_sample_toggle_icon, 96},
    {"DFT display", dft_display_toggle_icon, 96},
    {"frequency axis", dft_frequency_axis_selector_icon, 96},
    {"autocorrelation", autocorrelation_autocovariance_toggle_icon, 96},
    {"save plot", save_plot_icon, 96},
    {"zoom", zoom_toggle_icon, 96},
};

TEST(Icons, EverySvgIconIsDrawnFromItsFileAtItsSizeAndTwiceIt) {
    for (const NamedIcon& entry : SVG_ICONS) {
        SCOPED_TRACE(entry.name);
        const QIcon icon = entry.make();
        // The lists are compared in order, so the smaller square must come first.
        EXPECT_EQ(icon.availableSizes(), squares({entry.size, 2 * entry.size}));
        // The sizes alone would not reveal a missing file, because an SVG icon without its file
        // still has both sizes, only fully transparent.
        EXPECT_TRUE(has_opaque_pixel(icon.pixmap(entry.size, entry.size))) << "its file is missing or empty";
    }
}

TEST(Icons, ApplicationIconCarriesTheSevenSquareSizes) {
    const QIcon icon = app_icon();
    EXPECT_EQ(icon.availableSizes(), squares({16, 24, 32, 48, 64, 128, 256}));
    EXPECT_TRUE(has_opaque_pixel(icon.pixmap(256, 256)));
}

TEST(Icons, NonSquarePngKeepsItsProportionsInEverySquare) {
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.png");
    write_picture(path, QSize(400, 200));
    QList<QSize> expected;
    // The picture is twice as wide as high, so the width fills the square and the height is half
    // of it: a square of 64 would hold 64 x 32.
    for (const int side : PNG_ICON_SIZES) expected.append(QSize(side, side / 2));
    EXPECT_EQ(png_icon_file(path).availableSizes(), expected);
}

TEST(Icons, MissingFilesGiveEmptyOrTransparentIcons) {
    EXPECT_TRUE(png_icon_file("/nonexistent/icon.png").isNull());
    const QIcon svg = svg_icon_file("/nonexistent/icon.svg", 32);
    // Unlike the PNG loader, which gives a null icon, the SVG loader keeps both sizes and leaves
    // them transparent.
    EXPECT_EQ(svg.availableSizes(), squares({32, 64}));
    EXPECT_FALSE(has_opaque_pixel(svg.pixmap(64, 64)));
}

TEST(HtmlDocuments, VersionIsFilledInEveryPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.html");
    // The placeholder stands in two paragraphs, so replacing only the first one would fail the
    // count below.
    write_file(path, "<p>Version {{VERSION}}</p><p>Tavrel {{VERSION}} help</p>");
    HtmlDocumentDialog dialog(nullptr, "Doc", path, QIcon());
    const QString text = dialog.browser()->toPlainText();
    EXPECT_EQ(text.count("1.00"), 2);
    EXPECT_FALSE(text.contains("{{VERSION}}"));
    EXPECT_EQ(dialog.windowTitle(), "Doc");
    EXPECT_EQ(dialog.size(), QSize(900, 680));
    EXPECT_EQ(dialog.minimumSize(), QSize(640, 420));
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.windowType(), Qt::Window);
    // The trailing slash matters: without it, relative image names would resolve against the
    // parent of the document's folder.
    EXPECT_EQ(dialog.browser()->document()->baseUrl(), QUrl::fromLocalFile(dir.path() + "/"));
}

TEST(HtmlDocuments, MissingDocumentIsSaidInTheWindow) {
    const HtmlDocumentDialog dialog(nullptr, "Doc", "/nonexistent/doc.html", QIcon());
    // The window is still built, and the message names the full path that was tried.
    EXPECT_EQ(dialog.browser()->toPlainText(), "The document /nonexistent/doc.html could not be read.");
}

TEST(HtmlDocuments, ImagesAreFoundBesideTheDocumentThenInTheIconsFolder) {
    QTemporaryDir dir;
    const QString docs = dir.filePath("help"), icons = dir.filePath("icons");
    write_file(icons + "/only-in-icons.svg", SQUARE_SVG);
    // The two pictures named shot.png differ in size, so the size found below tells which folder
    // was used.
    write_picture(icons + "/shot.png", QSize(30, 20));
    write_picture(docs + "/shot.png", QSize(50, 40));  // the document's own folder comes first
    HelpBrowser browser(icons);
    // The base URL ties the relative image names to the document's folder; the icons folder is
    // known to the browser from its constructor.
    browser.document()->setBaseUrl(QUrl::fromLocalFile(docs + "/"));
    browser.setHtml(R"(<img src="only-in-icons.svg"><img src="shot.png">)");

    // Asks the document as its layout would. A resource that is not found gives a null pixmap,
    // whose size fails the checks below.
    const auto image = [&browser](const char* name) {
        return browser.document()->resource(QTextDocument::ImageResource, QUrl(name)).value<QPixmap>();
    };
    const QPixmap svg = image("only-in-icons.svg");
    // The SVG is drawn at 64 x 64, not at the 10 x 10 it declares.
    EXPECT_EQ(svg.size(), QSize(64, 64));
    EXPECT_TRUE(has_opaque_pixel(svg));
    EXPECT_EQ(image("shot.png").size(), QSize(50, 40));
}

TEST(HtmlDocuments, ShippedHelpAndAboutDocumentsLoad) {
    const HelpDialog help(nullptr);
    EXPECT_EQ(help.windowTitle(), "Tavrel Help");
    EXPECT_TRUE(help.browser()->toPlainText().contains("1.00"));
    EXPECT_FALSE(help.browser()->toPlainText().contains("could not be read"));
    const AboutDialog about(nullptr);
    EXPECT_EQ(about.windowTitle(), "Tavrel");
    EXPECT_TRUE(about.browser()->toPlainText().contains("Version 1.00"));
}

TEST(HtmlDocuments, EveryImageOfTheShippedDocumentsIsFound) {
    const ResourceFolders folders = ResourceFolders::found();
    for (const char* name : {"tavrel_help.html", "tavrel_about.html"}) {
        SCOPED_TRACE(name);
        QFile file(folders.help() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // Matches an image only when src is its first attribute and stands in double quotes;
        // documents must keep this form for their images to be checked.
        const QRegularExpression image(R"re(<img src="([^"]+)")re");
        for (auto it = image.globalMatch(html); it.hasNext();) {
            const QString src = it.next().captured(1);
            // Either folder will do, as these are the two places the help browser looks in.
            EXPECT_TRUE(QFileInfo::exists(folders.help() + "/" + src) || QFileInfo::exists(folders.icons() + "/" + src))
                << src.toStdString();
        }
    }
}

TEST(IdentityWindow, SixLinesEndingInTheLocalDateAndTime) {
    // Day and month differ, so the expected 04/03/2026 proves that the day comes first.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QStringList lines = identity_text(when).split('\n');
    // Must stop the test on failure, because the lines are indexed up to 5 below.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0],
              QString::fromUtf8("Tavrel \u2013 Time-domain, frequency-domain, and stochastic signal analysis."));
    EXPECT_EQ(lines[1], QString::fromUtf8("Version: 1.00 \u2013 2026"));
    EXPECT_EQ(lines[2], "Author: The Tavrel developers");
    EXPECT_EQ(lines[5], "Date: 04/03/2026  Time: 05:06:07");
}

TEST(IdentityWindow, TimeIsTheMomentOfEachShow) {
    QDateTime now(QDate(2026, 1, 2), QTime(13, 0, 0));
    // The clock is passed as a function that reads now by reference, so moving now on between two
    // shows changes what the dialog reads.
    AppIdentityDialog dialog(nullptr, [&now] { return now; });
    dialog.show();
    const QString first = dialog.text();
    // Hidden first, because show() has no effect on a window that is already visible.
    dialog.hide();
    now = now.addSecs(60);
    dialog.show();
    EXPECT_NE(dialog.text(), first);
    EXPECT_TRUE(dialog.text().endsWith("Time: 13:01:00"));
    EXPECT_TRUE(dialog.isModal());
}

// Gives each test its own empty folder tree, removed with the fixture.
class AboutFolders : public ::testing::Test {
  protected:
    // root/package/resources, so that root is the folder above the package folder.
    QTemporaryDir dir;
    // Declared after dir because it is built from dir's path, and members are initialised in order
    // of declaration. The folders need not exist yet; the write helpers create them.
    ResourceFolders folders = ResourceFolders::at(dir.filePath("package/resources"));

    // The dialog must have a label of this name, since the pointer is used unchecked.
    QString label_text(const QDialog& dialog, const char* name) { return dialog.findChild<QLabel*>(name)->text(); }
};

TEST_F(AboutFolders, RootFolderComesBeforeTheAboutFolder) {
    EXPECT_EQ(folders.root, QDir::cleanPath(dir.path()));
    // The three steps build on each other: no file, then only the one in the about folder, then
    // both, where the root one wins. Blanks and line ends around the text are trimmed.
    EXPECT_EQ(author_text(folders), "Author information is not available.");
    write_file(folders.about() + "/Author.txt", "  from about\n");
    EXPECT_EQ(label_text(AuthorDialog(nullptr, folders), "authorText"), "from about");
    write_file(folders.root + "/Author.txt", "\nfrom root  ");
    EXPECT_EQ(label_text(AuthorDialog(nullptr, folders), "authorText"), "from root");
}

TEST_F(AboutFolders, AuthorPhotoIsScaledToItsHeight) {
    const AuthorDialog without(nullptr, folders);
    EXPECT_TRUE(without.findChild<QLabel*>("authorPhoto")->pixmap().isNull());
    write_picture(folders.about() + "/" + AUTHOR_PHOTO_FILE, QSize(100, 200));
    const AuthorDialog with(nullptr, folders);
    // The height becomes 360 and the width follows in proportion: 100 x 200 grows by 1.8 to 180 x
    // 360.
    EXPECT_EQ(with.findChild<QLabel*>("authorPhoto")->pixmap().size(), QSize(180, 360));
    EXPECT_EQ(with.size(), QSize(880, 460));
    EXPECT_EQ(with.windowType(), Qt::Window);
}

TEST_F(AboutFolders, AcknowledgmentsWindowFitsItsPicture) {
    struct Case {
        QSize picture, window;
    };
    // The expected window adds 48 to the picture's width and 88 to its height, with the width held
    // at 1100. So 400 x 300 gives 448 x 388, while 2000 x 300 gives 1100 x 388.
    for (const Case& c : {Case{{2000, 300}, {1100, 388}}, Case{{400, 300}, {448, 388}}}) {
        write_picture(folders.about() + "/ack.jpg", c.picture);
        EXPECT_EQ(acknowledgments_window_size(c.picture), c.window);
        // The window never opens below its minimum size, 480 x 360.
        const AcknowledgmentsDialog dialog(nullptr, folders);
        // For the small picture the computed width of 448 is raised to 480; the other case is
        // above the minimum already.
        EXPECT_EQ(dialog.size(), c.window.expandedTo(QSize(480, 360)))
            << c.picture.width() << " x " << c.picture.height();
        // The picture keeps its full size even when it is wider than the window.
        EXPECT_EQ(dialog.findChild<QLabel*>("acknowledgmentsPicture")->pixmap().size(), c.picture);
    }
}

TEST_F(AboutFolders, MissingAcknowledgmentsPictureIsSaidInText) {
    const AcknowledgmentsDialog dialog(nullptr, folders);
    EXPECT_EQ(label_text(dialog, "acknowledgmentsPicture"), "Acknowledgments image is not available.");
    EXPECT_EQ(dialog.size(), QSize(640, 420));
}

TEST(ShippedAboutFolder, HoldsTheAuthorTextAndBothPictures) {
    const ResourceFolders folders = ResourceFolders::found();
    EXPECT_NE(author_text(folders), "Author information is not available.");
    // A QPixmap is null when its file is missing or cannot be decoded, so this covers both.
    EXPECT_FALSE(QPixmap(find_about_file(folders, AUTHOR_PHOTO_FILE)).isNull());
    EXPECT_FALSE(QPixmap(find_about_file(folders, ACKNOWLEDGMENTS_FILE)).isNull());
}

// Two of the actions open the help window, so four triggers in all must still leave a single
// HelpDialog.
TEST(InfoCommands, EachWindowIsBuiltOnceAndShownAgain) {
    MainWindow window;
    for (QAction* action :
         {window.act_help, window.act_help_icon, window.act_about, window.act_author, window.act_acknowledgments}) {
        action->trigger();
        action->trigger();
    }
    EXPECT_EQ(window.findChildren<HelpDialog*>().size(), 1);
    EXPECT_EQ(window.findChildren<AboutDialog*>().size(), 1);
    EXPECT_EQ(window.findChildren<AuthorDialog*>().size(), 1);
    EXPECT_EQ(window.findChildren<AcknowledgmentsDialog*>().size(), 1);
    for (QDialog* dialog : window.findChildren<QDialog*>()) EXPECT_TRUE(dialog->isVisible());

    // The title bar's icon reaches the identity window through any widget of the main window.
    show_app_identity_of(window.toolbar());
    // The second call must reuse the window of the first. Both must return at once, although the
    // window is modal.
    show_app_identity_of(window.toolbar());
    ASSERT_EQ(window.findChildren<AppIdentityDialog*>().size(), 1);
    EXPECT_TRUE(window.findChild<AppIdentityDialog*>()->isVisible());
}

}  // namespace
}  // namespace tavrel
