// Image export of the plot windows: the format tumbler, the file names and folders, and the save
// flow with its files read back and its colours restored.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "config/folders.h"
#include "gui_time_domain_support.h"
#include "gui_time_frequency_support.h"
#include "plots/export/format_tumbler.h"
#include "plots/export/plot_export.h"
#include "plots/export/save_cluster.h"
#include "scripted_ui.h"
#include "shell/icons.h"

namespace tavrel {
namespace {

using testing::ScriptedUi;

// With a path that does not exist the tumbler has no QML view and shows its plain labels, so the
// fallback can be tested on machines where QML would load.
const QString NO_QML = "/nonexistent/format_tumbler.qml";

/// Sends one wheel event of the vertical (and horizontal) angle delta; whether it was consumed.
bool turn(QWidget* widget, int dy, int dx = 0) {
    // Angle deltas count eighths of a degree, and 120 is one notch of a common wheel. The pixel
    // delta is left null, so only the angle tells how far the wheel turned.
    QWheelEvent event(QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(dx, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// The labels come in the order previous, current, next, so index 1 is the chosen format.
QStringList label_texts(const FormatTumbler& tumbler) {
    QStringList texts;
    for (QLabel* label : tumbler.labels()) texts << label->text();
    return texts;
}

TEST(PlotSaveFormat, NormalisesAndSignalsOnlyRealChanges) {
    struct Case {
        QString value;
        QString expected;
        bool emits;
    };
    // A new choice starts at PNG. Names are matched without regard to case and jpeg becomes JPG,
    // while an unknown name such as TIFF or an empty one leaves PNG in place and sends no signal.
    const std::vector<Case> cases = {
        {"jpeg", "JPG", true}, {"JpEg", "JPG", true}, {"svg", "SVG", true}, {"TIFF", "PNG", false},
        {"PNG", "PNG", false}, {"png", "PNG", false}, {"", "PNG", false},
    };
    for (const Case& c : cases) {
        // A fresh object per case makes each start from PNG; with a shared one, the second JPEG
        // case would be no change and would not signal.
        PlotSaveFormat choice;
        QSignalSpy spy(&choice, &PlotSaveFormat::formatChanged);
        choice.set_format(c.value);
        EXPECT_EQ(choice.format(), c.expected) << c.value.toStdString();
        // Asserted rather than expected, because the next check reads the first signal's argument
        // and needs it to exist.
        ASSERT_EQ(spy.count(), c.emits ? 1 : 0) << c.value.toStdString();
        if (c.emits) {
            EXPECT_EQ(spy.at(0).at(0).toString(), c.expected);
        }
    }
    PlotSaveFormat choice;
    choice.setProperty("format", "jpg");  // the QML side writes through the property
    EXPECT_EQ(choice.property("format").toString(), "JPG");
}

TEST(FormatTumblerFallback, ShowsPngInTheMiddleAndTurnsOnePlacePerEvent) {
    FormatTumbler tumbler(nullptr, NO_QML);
    EXPECT_EQ(tumbler.quick_view(), nullptr);
    EXPECT_EQ(tumbler.objectName(), "plotFormatTumbler");
    EXPECT_EQ(tumbler.size(), QSize(56, 64));
    EXPECT_EQ(label_texts(tumbler), QStringList({"SVG", "PNG", "JPG"}));
    EXPECT_TRUE(tumbler.labels()[1]->styleSheet().contains("font-weight: 700"));
    EXPECT_FALSE(tumbler.labels()[0]->styleSheet().contains("font-weight: 700"));
    EXPECT_EQ(tumbler.current_format(), "PNG");

    // The formats form a ring of SVG, PNG, JPG. One place back from PNG is SVG, and the label
    // above it wraps round to JPG.
    EXPECT_TRUE(turn(&tumbler, 120));  // away from the user: the previous format
    EXPECT_EQ(tumbler.current_format(), "SVG");
    EXPECT_EQ(label_texts(tumbler), QStringList({"JPG", "SVG", "PNG"}));

    // -960 is eight notches of 120, yet SVG moves only to PNG: the sign of the delta decides, not
    // its size. The -15 below, an eighth of a notch, likewise moves a full place to JPG.
    EXPECT_TRUE(turn(&tumbler, -960));  // a large turn still moves one place
    EXPECT_EQ(tumbler.current_format(), "PNG");
    EXPECT_TRUE(turn(&tumbler, -15));
    EXPECT_EQ(label_texts(tumbler), QStringList({"PNG", "JPG", "SVG"}));
    EXPECT_EQ(tumbler.current_format(), "JPG");

    // Going back from JPG passes PNG and SVG and returns to JPG, as the ring has three places.
    for (int step = 0; step < 3; ++step) turn(&tumbler, 120);
    EXPECT_EQ(tumbler.current_format(), "JPG");  // three steps come back round

    // The vertical delta is 0 here, so the event is not accepted and the format stays.
    EXPECT_FALSE(turn(&tumbler, 0, 120));  // sideways only: left to the parent
    EXPECT_EQ(tumbler.current_format(), "JPG");
}

TEST(SaveCluster, HoldsTheCameraButtonThenTheTumbler) {
    QWidget parent;
    int saves = 0;
    const SaveCluster cluster = make_save_cluster(&parent, [&saves] { ++saves; });
    EXPECT_EQ(cluster.widget->objectName(), "plotSaveCluster");
    auto* button = cluster.widget->findChild<QToolButton*>("plotSaveButton");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->iconSize(), QSize(TOOLBAR_ICON_SIZE, TOOLBAR_ICON_SIZE));
    EXPECT_EQ(button->toolTip(), "Save the plot as SVG, PNG, or JPG");
    EXPECT_EQ(cluster.tumbler->parentWidget(), cluster.widget);
    auto* row = cluster.widget->layout();
    EXPECT_LT(row->indexOf(button), row->indexOf(cluster.tumbler));
    button->click();
    EXPECT_EQ(saves, 1);
}

TEST(PlotExportNames, ExtensionRule) {
    struct Case {
        QString typed;
        QString format;
        QString expected;
    };
    // An image extension already typed is kept whatever the format, in its own spelling. Another
    // suffix such as .v2 is replaced, and the dot in the folder my.run does not count as one.
    const std::vector<Case> cases = {
        {"/d/plot", "SVG", "/d/plot.svg"},
        {"/d/plot.v2", "SVG", "/d/plot.svg"},
        {"/d/plot.PNG", "JPG", "/d/plot.PNG"},
        {"/d/plot.jpeg", "PNG", "/d/plot.jpeg"},
        {"/d/my.run/plot", "JPG", "/d/my.run/plot.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_with_image_extension(c.typed, c.format), c.expected) << c.typed.toStdString();
}

TEST(PlotExportNames, SuggestedNames) {
    using testing::channel_of;
    const PlotChannel volt = channel_of("volt/ch 1", {0, 1}, {}, "run7.h5");
    const PlotChannel colon = channel_of("a:b", {0, 1}, {}, "x.mat");
    const PlotChannel dotted = channel_of("_sig_", {0, 1}, {}, "..a.b.csv");
    struct Case {
        std::vector<PlotChannel> channels;
        QString kind;
        QString expected;
    };
    // One channel gives file stem, channel name and kind; none or several give tavrel and the
    // kind. Slash, space and colon become underscores, so volt/ch 1 turns into volt_ch_1. A kind
    // without usable characters becomes tavrel_plot. From ..a.b.csv the leading dots and the last
    // suffix go, leaving a.b, while underscores in _sig_ and the letter é stay.
    const std::vector<Case> cases = {
        {{volt}, "time_domain", "run7_volt_ch_1_time_domain"},
        {{volt, colon}, "time_domain", "tavrel_time_domain"},
        {{colon}, "time_periodogram", "x_a_b_time_periodogram"},
        {{}, "?!", "tavrel_tavrel_plot"},
        {{colon}, ":::", "x_a_b_tavrel_plot"},
        {{dotted}, "é", "a.b__sig__é"},
    };
    for (const Case& c : cases) EXPECT_EQ(suggested_plot_name(c.channels, c.kind), c.expected) << c.kind.toStdString();
}

// What a save leaves: read back from the file, or seen on the window afterwards.
class PlotExportTest : public testing::TimeDomainTest {
  protected:
    void SetUp() override {
        auto scripted = std::make_unique<ScriptedUi>();
        ui = scripted.get();
        // The scripted answers are in place before the plot window opens, and the pointer kept in
        // ui was taken before the move.
        host->set_user_interaction(std::move(scripted));
        ASSERT_TRUE(folder.isValid());
        open({testing::channel_of("volt", testing::ramp(4000), 1000.0)},
             [this](AppConfig& config) { config.images_dir = folder.path().toStdString(); });
        show_and_lay_out();
        // Makes sure the plot window's questions reach the scripted object, since a real dialog
        // would wait for a user. The cast gives both sides the same base type, so that the
        // addresses can be compared.
        ASSERT_EQ(host_dialogs(window), static_cast<UserDialogs*>(ui));
        // A click toggles the button, so it is clicked only when it is not yet checked.
        if (!named("plotNameButton")->isChecked()) named("plotNameButton")->click();
        QCoreApplication::processEvents();
    }

    QCustomPlot* plot() const { return window->findChild<QCustomPlot*>(); }
    QWidget* host_widget() const { return window->centralWidget(); }
    QToolButton* save_button() const { return named("plotSaveButton"); }
    FormatTumbler* tumbler() const { return window->findChild<FormatTumbler*>(); }

    /// Saves with the format and the answer of the file dialog; the returned status line.
    void save(const QString& format, const QString& answer) {
        // The format and the answer must be set before the click, because the whole save, with its
        // question and file dialog, runs inside it.
        tumbler()->choice()->set_format(format);
        ui->next_file = answer;
        save_button()->click();
    }

    /// A point of the plot in the host widget's (and so the image's) coordinates.
    QPoint in_host(QPoint plot_point) const { return plot()->mapTo(host_widget(), plot_point); }

    /// The colour distance of the nearest pixel to target within radius of p.
    static int nearest(const QImage& image, QPoint p, QColor target, int radius = 1) {
        // The distance adds up the differences in red, green and blue, at most 765, so the first
        // pixel compared replaces this start value. Radius 1 searches 9 pixels and radius 0 only p
        // itself; p must lie at least radius inside the image.
        int best = 1 << 30;
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -radius; dy <= radius; ++dy) {
                const QColor c = image.pixelColor(p + QPoint(dx, dy));
                best = std::min(best, std::abs(c.red() - target.red()) + std::abs(c.green() - target.green()) +
                                          std::abs(c.blue() - target.blue()));
            }
        return best;
    }

    /// The darkest pixel inside the legend box.
    int darkest_in_legend(const QImage& image) const {
        // The legend's rectangle is in plot coordinates and is moved by the plot's origin within
        // the host widget, since the image shows the host.
        const QRect box = plot()->legend->outerRect().translated(in_host(QPoint(0, 0)));
        // 765 is the channel sum of pure white, so a legend box without a darker pixel returns
        // that.
        int darkest = 255 * 3;
        // Starts two pixels inside the left edge and ends two inside the right one, and likewise
        // from top to bottom, so that a frame line along the edge is not taken for text.
        for (int x = box.left() + 2; x < box.right() - 1; ++x)
            for (int y = box.top() + 2; y < box.bottom() - 1; ++y) {
                const QColor c = image.pixelColor(x, y);
                darkest = std::min(darkest, c.red() + c.green() + c.blue());
            }
        return darkest;
    }

    // Run after successful and failed saves alike: an export recolours the plot for paper and has
    // to put the live colours back on either path.
    void expect_dark_again() const {
        EXPECT_EQ(host_widget()->styleSheet(), "background-color: #1a2330;");
        EXPECT_EQ(plot()->axisRect()->backgroundBrush().color(), _LIVE_BG);
        EXPECT_EQ(plot()->yAxis->tickLabelColor(), _LIVE_FG);
        ASSERT_GT(plot()->legend->itemCount(), 0);
        EXPECT_EQ(plot()->legend->item(0)->textColor(), _LIVE_LEGEND);
        const QImage shown = host_widget()->grab().toImage();
        // Radius 0 and distance 0 ask for the exact background colour at one pixel, so no curve or
        // grid line may cross the point five below the centre.
        EXPECT_EQ(nearest(shown, in_host(plot()->axisRect()->center()) + QPoint(0, 5), _LIVE_BG, 0), 0);
    }

    QTemporaryDir folder;
    ScriptedUi* ui = nullptr;
};

TEST_F(PlotExportTest, RasterImagesAreOnWhitePaperAndTheWindowIsDarkAfterwards) {
    struct Case {
        QString format;
        QString name;
        QByteArray reader_format;
        int tolerance;  // JPEG blurs a one-pixel line
    };
    // The tolerance is a channel sum: PNG must match exactly, while JPG may be off by 60 out of
    // 765.
    for (const Case& c : std::vector<Case>{{"PNG", "plot.png", "png", 0}, {"JPG", "plot.jpg", "jpeg", 60}}) {
        SCOPED_TRACE(c.format.toStdString());
        const QString path = folder.filePath(c.name);
        save(c.format, path);
        ASSERT_TRUE(ui->messages.empty()) << ui->messages.back().text.toStdString();
        EXPECT_EQ(ui->questions.back().text, "Save this plot as " + c.format + "?");
        EXPECT_EQ(status(), ("Saved " + path).toStdString());

        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.reader_format);
        const QImage image = reader.read();
        // The image has one pixel per widget pixel, which is what allows in_host to give positions
        // in it. The checks below would look in the wrong places if the sizes differed, so the
        // test stops here.
        ASSERT_EQ(image.size(), host_widget()->size());
        EXPECT_LE(nearest(image, in_host(plot()->axisRect()->center()) + QPoint(0, 5), _EXPORT_BG, 0), c.tolerance);
        const QRect rect = plot()->axisRect()->rect();
        // Looks for the left axis line halfway up. The default radius of 1 allows for the line
        // being drawn a pixel beside the rectangle's edge.
        EXPECT_LE(nearest(image, in_host(QPoint(rect.left(), rect.center().y())), _EXPORT_FG), c.tolerance);
        // With tolerance 0 some pixel in the legend must be pure black, so text left in its light
        // live colour would fail here.
        EXPECT_LE(darkest_in_legend(image), c.tolerance);
        expect_dark_again();
        EXPECT_EQ(host->config().last_export_dir, folder.path().toStdString());
    }
}

TEST_F(PlotExportTest, SvgLoadsAsValidAndIsTitled) {
    // The answer has no extension, so finding plot.svg also shows that the extension rule is
    // applied to what the dialog returns.
    save("SVG", folder.filePath("plot"));
    const QString path = folder.filePath("plot.svg");
    QSvgRenderer renderer(path);
    EXPECT_TRUE(renderer.isValid());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    EXPECT_TRUE(svg.contains("<title>Tavrel plot</title>"));
    // Drawn as vectors, not as a picture of the screen.
    EXPECT_FALSE(svg.contains("<image"));
    EXPECT_TRUE(svg.contains("<path") || svg.contains("<polyline"));
    expect_dark_again();
}

TEST_F(PlotExportTest, TypedImageExtensionIsKeptButTheTumblersFormatIsWritten) {
    save("JPG", folder.filePath("plot.PNG"));
    // The reader checks the content as well as the name, so the .PNG ending does not hide that the
    // data inside is JPEG.
    EXPECT_EQ(QImageReader(folder.filePath("plot.PNG")).format(), "jpeg");
}

TEST_F(PlotExportTest, DialogStartsAtTheSuggestedPathWithTheFormatsFilter) {
    // An empty answer is a file dialog that was dismissed. The suggestion and filter were passed
    // to it before that, and no file may appear in the folder.
    save("JPG", "");
    EXPECT_EQ(ui->file_dialog_titles.back(), "Save plot");
    EXPECT_EQ(ui->last_folder, QDir(folder.path()).filePath("run_volt_time_domain.jpg"));
    EXPECT_EQ(ui->last_filter, "JPEG image (*.jpg *.jpeg)");
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(PlotExportTest, CancelledQuestionOpensNoFileDialog) {
    // The target is still set as the dialog's answer, so a save that went on despite the Cancel
    // would leave a file and be noticed.
    ui->question_answer = QMessageBox::Cancel;
    save("PNG", folder.filePath("plot.png"));
    EXPECT_TRUE(ui->file_dialog_titles.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(PlotExportTest, StartFolderFallsBackToTheApplicationFolder) {
    // The configured folder was never created, so it cannot serve as a start, and the
    // application's folder is used instead.
    host->config().images_dir = folder.filePath("missing").toStdString();
    EXPECT_EQ(export_start_dir(window, {}).toStdString(), application_directory());
}

TEST_F(PlotExportTest, FailedWriteShowsTheCriticalBoxLeavesNothingAndRestoresColours) {
    // An unwritable target: a read-only folder (which does not stop root), and a name that is a
    // folder already.
    const QString read_only = folder.filePath("read_only");
    ASSERT_TRUE(QDir().mkpath(read_only));
    QFile::setPermissions(read_only, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Tries to create a file to learn whether the permissions hold for this user. For root the
    // open succeeds, and the read-only target is then left out of the list below.
    const bool folder_refuses = !QFile(read_only + "/probe").open(QIODevice::WriteOnly);
    const QString occupied = folder.filePath("taken.png");
    ASSERT_TRUE(QDir().mkpath(occupied));

    std::vector<QString> targets = {occupied};
    if (folder_refuses) targets.push_back(read_only + "/plot.png");
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // Cleared for each target, so that exactly one message per failed save can be asserted.
        ui->messages.clear();
        // Hidden entries are listed too, so a temporary file left behind by the failed write would
        // show up in the comparison afterwards.
        const QStringList before =
            QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        save("PNG", target);
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(ui->messages[0].title, "Save plot");
        EXPECT_EQ(ui->messages[0].text, "Could not save the plot:\nCould not write " + target);
        EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  before);
        expect_dark_again();
        // The folder of a failed save must not be remembered as the last export folder; an empty
        // value passes, as no save has succeeded yet.
        EXPECT_TRUE(host->config().last_export_dir.empty() ||
                    host->config().last_export_dir != QFileInfo(target).path().toStdString());
    }
    // Write permission is given back so that the temporary folder can delete this one when the
    // fixture ends.
    QFile::setPermissions(read_only, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

class TimeFrequencyExportTest : public testing::TimeFrequencyTest {};

TEST_F(TimeFrequencyExportTest, SavesWithTheViewsKind) {
    auto scripted = std::make_unique<ScriptedUi>();
    ScriptedUi* ui = scripted.get();
    host->set_user_interaction(std::move(scripted));
    QTemporaryDir folder;
    host->config().images_dir = folder.path().toStdString();
    open({testing::channel_of("volt", testing::ramp(4096), 1000.0)}, testing::PERIODOGRAM);
    show_and_lay_out();
    // No extension is typed and the tumbler is not touched, so the starting format PNG decides
    // both the suggested name and the file tf.png.
    ui->next_file = folder.filePath("tf");
    named("plotSaveButton")->click();
    EXPECT_EQ(ui->last_folder, QDir(folder.path()).filePath("run_volt_time_periodogram.png"));
    // A file that is missing or cannot be decoded gives a null image, whose width is 0.
    EXPECT_TRUE(QImage(folder.filePath("tf.png")).width() > 0);
    EXPECT_EQ(status(), ("Saved " + folder.filePath("tf.png")).toStdString());
}

// Needs Qt Quick's software renderer: runs wherever the QML view loads (the offscreen platform
// and a real display alike), and says so when it does not.
TEST(FormatTumblerQml, LoadsWithoutErrorsAndTurningChangesTheFormat) {
    configure_qt_quick_for_widgets();
    FormatTumbler tumbler;
    if (!tumbler.quick_view()) GTEST_SKIP() << "the QML tumbler did not load here";
    tumbler.show();
    QCoreApplication::processEvents();
    QQuickWidget* view = tumbler.quick_view();
    EXPECT_TRUE(view->errors().isEmpty());
    ASSERT_NE(view->rootObject(), nullptr);
    // Index 1 is PNG in the order SVG, PNG, JPG, so the QML view starts at the same format as the
    // fallback labels.
    EXPECT_EQ(view->rootObject()->property("currentIndex").toInt(), 1);
    EXPECT_EQ(tumbler.current_format(), "PNG");
    QSignalSpy spy(tumbler.choice(), &PlotSaveFormat::formatChanged);
    // The event goes to the QML view itself and not to the tumbler around it, so it is the QML
    // scene that handles the turn.
    turn(view, -120);  // towards the user: the next format
    // The tumbler settles on its new item after a short animation.
    QElapsedTimer clock;
    // The loop stops at the first signal or after 5 seconds. On a timeout the check below fails
    // instead of the test hanging.
    clock.start();
    while (spy.count() == 0 && clock.elapsed() < 5000) QTest::qWait(20);
    EXPECT_EQ(tumbler.current_format(), "JPG");

    // Dragged upwards by about an item: the next format again, wrapping round to SVG.
    const QPoint middle(28, 32);
    QTest::mousePress(view, Qt::LeftButton, {}, middle);
    // Six moves of 4 pixels, 10 ms apart, bring the pointer 24 pixels up from the middle of the 56
    // by 64 widget. The release happens at the same point, so it adds no further movement.
    for (int dy = 4; dy <= 24; dy += 4) QTest::mouseMove(view, middle - QPoint(0, dy), 10);
    QTest::mouseRelease(view, Qt::LeftButton, {}, middle - QPoint(0, 24), 10);
    // Restarted so that the drag gets its own 5 seconds, whatever the wheel turn used. The loop
    // waits for the format itself, since the spy already holds the signal of that turn.
    clock.restart();
    while (tumbler.current_format() != "SVG" && clock.elapsed() < 5000) QTest::qWait(20);
    EXPECT_EQ(tumbler.current_format(), "SVG");
}

}  // namespace
}  // namespace tavrel
