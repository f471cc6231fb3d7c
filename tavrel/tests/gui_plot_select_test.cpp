/*
 * Tests the dialog that picks channels to plot, first alone with made-up channels, then through
 * the main window's plot actions with small files on disk. Real mouse clicks drive the tick boxes,
 * and the results are read back from the labels, the order numbers and the selected channels. The
 * fixture answers file choices, messages and dialogs from a script, so a file must be opened and
 * its loading finished before an action is triggered. Windows that delete themselves are gone only
 * after the deferred deletions have been sent by hand.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "gui_open_support.h"
#include "kaldex/store.h"
#include "plots/select/signal_select_dialog.h"
#include "plots/select/visible_check_box.h"
#include "scripted_ui.h"

namespace tavrel {
namespace {

// Builds a channel in memory with three samples; n_samples must agree with the length of the
// array, so change both together.
PlotChannel channel(const std::string& file, const std::string& name) {
    PlotChannel c;
    c.path = "/data/" + file;
    c.file_name = file;
    c.name = name;
    c.array = kaldex::Array::from_doubles({1.0, 2.0, 3.0});
    c.n_samples = 3;
    c.dtype = "float64";
    return c;
}

// Names count from zero, so the channel c0 of a file is its first row in the dialog.
std::vector<PlotChannel> channels(const std::string& file, int count) {
    std::vector<PlotChannel> out;
    for (int i = 0; i < count; ++i) out.push_back(channel(file, "c" + std::to_string(i)));
    return out;
}

// Gives the channels in the order they were ticked, not in row order. The file name goes in front
// because two files may both have a c0.
std::vector<std::string> selected_names(const PlotSignalSelectDialog& d) {
    std::vector<std::string> out;
    for (const PlotChannel& c : d.selected_channels()) out.push_back(c.file_name + ":" + c.name);
    return out;
}

// One text per row in display order, so the indexes match channel_rows(); a row that is not ticked
// gives an empty text.
QStringList order_labels(const PlotSignalSelectDialog& d) {
    QStringList out;
    for (const auto& row : d.channel_rows()) out << row.order->text();
    return out;
}

// The point is the middle of the box's 30 by 30 size hint. Giving it outright keeps the click on
// the box even in a dialog that was never shown or laid out.
void click(VisibleCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(15, 15));
}

// With 20 channels and a limit of 16, one click on the file box ticks rows 0 to 15. Four rows stay
// unticked, so the file box is only partly checked.
TEST(PlotSignalSelect, FileBoxTicksUpToTheLimit) {
    PlotSignalSelectDialog d(nullptr, "Time domain", {{"a.csv", channels("a.csv", 20)}}, 16);
    EXPECT_EQ(d.count_label()->text(), "Selected: 0 / 16");
    EXPECT_FALSE(d.ok_button()->isEnabled());
    EXPECT_EQ(d.ok_button()->text(), "Plot");
    click(d.file_boxes()[0].box);
    EXPECT_EQ(d.count_label()->text(), "Selected: 16 / 16");
    EXPECT_EQ(d.file_boxes()[0].box->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(order_labels(d)[15], "16");
    EXPECT_EQ(order_labels(d)[16], "");
    click(d.channel_rows()[16].box);  // beyond the limit: springs back
    EXPECT_FALSE(d.channel_rows()[16].box->isChecked());
    EXPECT_EQ(d.count_label()->text(), "Selected: 16 / 16");
    click(d.file_boxes()[0].box);  // a partly ticked file clears
    EXPECT_EQ(d.count_label()->text(), "Selected: 0 / 16");
    EXPECT_EQ(d.file_boxes()[0].box->checkState(), Qt::Unchecked);
}

// Rows run on through the files: A has rows 0 to 2 and B rows 3 to 8. The limit is 8, one less
// than the nine channels, so the last row of B finds no place.
TEST(PlotSignalSelect, OrderFollowsTicksAcrossFiles) {
    PlotSignalSelectDialog d(nullptr, "Time \u2013 periodogram", {{"A", channels("A", 3)}, {"B", channels("B", 6)}},
                             OTHER_PLOT_MAX_SIGNALS);
    const auto& rows = d.channel_rows();
    click(rows[3].box);  // B:c0 first
    click(rows[0].box);
    click(rows[1].box);
    click(rows[2].box);
    EXPECT_EQ(d.file_boxes()[0].box->checkState(), Qt::Checked);
    EXPECT_EQ(selected_names(d)[0], "B:c0");
    // B:c0 held number 1, so clearing B moves the three channels of A up to 1, 2 and 3.
    click(d.file_boxes()[1].box);  // B has a ticked channel: the click clears B
    EXPECT_EQ(selected_names(d), (std::vector<std::string>{"A:c0", "A:c1", "A:c2"}));
    click(d.file_boxes()[1].box);  // now B ticks its first five: numbers 4 to 8
    EXPECT_EQ(order_labels(d), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", ""}));
    // Only the numbers above 2 move down by one. The last row of B stays empty, as the freed place
    // is not filled by itself.
    click(rows[1].box);  // unticking number 2 renumbers the rest
    EXPECT_EQ(order_labels(d), (QStringList{"1", "", "2", "3", "4", "5", "6", "7", ""}));
    EXPECT_EQ(d.file_boxes()[0].box->checkState(), Qt::PartiallyChecked);
    click(rows[1].box);  // ticking again gives the last number
    EXPECT_EQ(order_labels(d)[1], "8");
    EXPECT_TRUE(d.ok_button()->isEnabled());
}

// A limit of 0 is passed in and the texts show 1, so the dialog offers at least one choice.
TEST(PlotSignalSelect, TextsAndEmptyFiles) {
    PlotSignalSelectDialog d(nullptr, "Time domain", {{"one.csv", channels("one.csv", 1)}, {"empty.csv", {}}}, 0);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Plot \u2014 Time domain"));
    EXPECT_EQ(d.intro_label()->text(),
              "Check the box next to each signal you want to plot. You can choose up to 1 for <b>Time domain</b>. "
              "Signals are plotted in the order you select them (<b>1</b> at the top).");
    QStringList texts;
    for (QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("1 signal"));
    EXPECT_TRUE(texts.contains("0 signals"));
    EXPECT_TRUE(texts.contains("    c0"));
    EXPECT_FALSE(d.file_boxes()[1].box->isEnabled());
    // The box of a file without channels is disabled, so the click must change neither the count
    // nor the ticks.
    click(d.file_boxes()[1].box);
    EXPECT_EQ(d.count_label()->text(), "Selected: 0 / 1");
    EXPECT_EQ(d.channel_rows()[0].box->parentWidget()->toolTip(), "one.csv  /  c0");
}

// A partly checked box does not count as checked here, unlike Qt's own QCheckBox, whose
// isChecked() is also true in that state.
TEST(VisibleCheckBoxTest, ThreeStates) {
    VisibleCheckBox box;
    EXPECT_EQ(box.sizeHint(), QSize(30, 30));
    box.setCheckState(Qt::PartiallyChecked);
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(box.isChecked());
    box.setChecked(true);
    EXPECT_EQ(box.checkState(), Qt::Checked);
    box.setCheckState(Qt::Unchecked);
    EXPECT_EQ(box.checkState(), Qt::Unchecked);
    box.grab();  // painting every state must not fail
}

// Each test gets its own main window, built before SetUp and destroyed after TearDown, so the
// files are removed while the window still exists.
class PlotCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        kaldex::clear_data_vectors();
        // The process id keeps test processes running at the same time out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("tavrel-plot-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "one");
        std::filesystem::create_directories(dir / "two");
        auto scripted = std::make_unique<testing::ScriptedUi>();
        // The plain pointer is taken before ownership moves to the window; it serves to script
        // answers and read records, and must not be deleted here.
        ui = scripted.get();
        window.set_user_interaction(std::move(scripted));
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        kaldex::clear_data_vectors();
    }
    // Writes two bytes per sample, so 8 samples make a file of 16 bytes. The stream is a temporary
    // and closes at the end of its statement, so the data is on disk before the window opens it.
    // The folder in the relative path must be one that SetUp made.
    void open_sig(const std::string& relative, int samples) {
        std::ofstream(dir / relative, std::ios::binary) << std::string(static_cast<std::size_t>(samples) * 2, '\1');
        ui->next_files = {QString::fromStdString((dir / relative).string())};
        window.open_files();
        testing::finish_open(window);
    }
    std::filesystem::path dir;
    MainWindow window;
    testing::ScriptedUi* ui = nullptr;
};

TEST_F(PlotCommands, NothingToPlot) {
    // Enabled by hand so that the trigger reaches the handler whatever state the action has while
    // no file is open.
    window._plot_actions[0]->setEnabled(true);
    window._plot_actions[0]->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].title, "Plot");
    EXPECT_EQ(ui->messages[0].text, "No signal files are open. Use File > Open to load a file first.");
    // A single sample is too short to plot, so the file is open but offers no signal, which gives
    // the second message.
    open_sig("one/short.sig", 1);
    // Emptied so that only a dialog opened by the next trigger would be found below.
    ui->dialog_titles.clear();
    window._plot_actions[0]->trigger();
    EXPECT_EQ(ui->messages.back().text, "The open files do not contain waveform signals that can be plotted.");
    EXPECT_TRUE(ui->dialog_titles.empty());
}

// Both files are called rec.sig, so each group label must add the folder to tell them apart.
TEST_F(PlotCommands, GroupsLimitsAndSelection) {
    open_sig("one/rec.sig", 8);
    open_sig("two/rec.sig", 8);
    QStringList group_labels;
    QString count;
    ui->on_dialog = [&](QDialog& d) {
        auto& select = dynamic_cast<PlotSignalSelectDialog&>(d);
        group_labels.clear();
        for (const auto& f : select.file_boxes())
            group_labels << f.box->parentWidget()->findChild<QLabel*>("plotSignalName")->text();
        // Read before the clicks, so it shows the count the dialog opens with.
        count = select.count_label()->text();
        // Each file has one channel, so row 1 belongs to the second file. Clicking it first must
        // put two/rec.sig at the front of the selection.
        click(select.channel_rows()[1].box);
        click(select.channel_rows()[0].box);
        return int(QDialog::Accepted);
    };
    window._plot_actions[3]->trigger();
    EXPECT_EQ(ui->dialog_titles.back(), QString::fromUtf8("Plot \u2014 Time \u2013 periodogram"));
    EXPECT_EQ(count, "Selected: 0 / 8");
    const QString sep = QString::fromUtf8("  \u2014  ");
    EXPECT_EQ(group_labels, (QStringList{"rec.sig" + sep + QString::fromStdString((dir / "one").string()),
                                         "rec.sig" + sep + QString::fromStdString((dir / "two").string())}));
    ASSERT_EQ(window.plot_selection().size(), 2u);
    EXPECT_EQ(window.plot_selection()[0].path, dir / "two/rec.sig");
    EXPECT_EQ(window.plot_mode(), "time_periodogram");

    ui->on_dialog = [&](QDialog& d) {
        count = dynamic_cast<PlotSignalSelectDialog&>(d).count_label()->text();
        return int(QDialog::Rejected);
    };
    // This action has the limit 16, where the one above had 8, and its dialog starts from zero
    // although a selection of two is kept.
    window._plot_actions[0]->trigger();
    EXPECT_EQ(count, "Selected: 0 / 16");
    EXPECT_EQ(window.plot_selection().size(), 2u);  // a cancelled selection keeps the previous one
    EXPECT_EQ(window.plot_mode(), "time_periodogram");
}

TEST_F(PlotCommands, TimeDomainWindowsAreTrackedAndClosedWithTheMainWindow) {
    open_sig("one/rec.sig", 64);
    ui->on_dialog = [&](QDialog& d) {
        click(dynamic_cast<PlotSignalSelectDialog&>(d).channel_rows()[0].box);
        return int(QDialog::Accepted);
    };
    // Triggering the same action twice must give two windows, not bring the first one back.
    window._plot_actions[0]->trigger();
    window._plot_actions[0]->trigger();
    ASSERT_EQ(window.plot_windows().size(), 2);
    QPointer<QWidget> first = window.plot_windows()[0];
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &window);

    first->close();  // plot windows delete themselves when closed
    // Deletion is only posted on close and no event loop runs here, so it must be sent explicitly
    // before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window.plot_windows().size(), 1);

    // Clearing the buffer leaves the open window with its channels.
    QPointer<QWidget> second = window.plot_windows()[0];
    window.clear_file_buffer();
    EXPECT_FALSE(second.isNull());

    // The main window is closed but not destroyed, so the plot window has to go through the
    // closing itself, not through its parent's destructor.
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(window.plot_windows().isEmpty());
}

TEST_F(PlotCommands, EveryModeOpensItsWindow) {
    open_sig("one/rec.sig", 64);
    ui->on_dialog = [&](QDialog& d) {
        click(dynamic_cast<PlotSignalSelectDialog&>(d).channel_rows()[0].box);
        return int(QDialog::Accepted);
    };
    QStringList classes;
    for (QAction* action : window._plot_actions) {
        action->trigger();
        // The newest window is last in the list; the earlier ones stay open until the main window
        // closes. The first action has a window class of its own and the other four share one.
        classes << window.plot_windows().back()->metaObject()->className();
    }
    EXPECT_EQ(classes, (QStringList{"tavrel::TimeDomainPlotWindow", "tavrel::TimeFrequencyMagnitudeWindow",
                                    "tavrel::TimeFrequencyMagnitudeWindow", "tavrel::TimeFrequencyMagnitudeWindow",
                                    "tavrel::TimeFrequencyMagnitudeWindow"}));
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.plot_windows().isEmpty());
}

}  // namespace
}  // namespace tavrel
