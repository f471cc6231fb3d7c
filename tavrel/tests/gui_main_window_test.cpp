/*
 * Drives a MainWindow through opening, listing, summarising and clearing signal files, with a
 * script answering its dialogs and message boxes. The fixture writes small raw files into a folder
 * of its own, queues their paths for the next file dialog, runs the open command and waits for
 * loading to finish. The tests then compare the window's file list, configuration, menus and title
 * with the process-wide kaldex store, which is emptied around each fixture test. A dialog handler
 * has to be set before the open that needs it, because the raw parameters are asked for during
 * that call. The tests at the end build a dialog or window without the fixture.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "app/main_window.h"
#include "app/parameter_summary_dialog.h"
#include "app/raw_signal_params_dialog.h"
#include "config/host_config.h"
#include "gui_open_support.h"
#include "kaldex/store.h"
#include "scripted_ui.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedUi;

// The em dash the window puts between the parts of its titles and menu entries.
const QString EM = QString::fromUtf8("\u2014");

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The store outlives any one window, so vectors left by an earlier test would upset the
        // counts checked here.
        kaldex::clear_data_vectors();
        // Process id and test name keep test programs running side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("tavrel-gui-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        auto scripted = std::make_unique<ScriptedUi>();
        // Kept for scripting and inspection; the window owns the object from the next line on.
        ui = scripted.get();
        window.set_user_interaction(std::move(scripted));
    }
    // Runs before the members are destroyed, so the window still exists while its files and
    // vectors are removed.
    void TearDown() override {
        fs::remove_all(dir);
        kaldex::clear_data_vectors();
    }

    // Writes two bytes per sample: the default of 4 gives 8 bytes, which is four int16 values or
    // two float32 values, so the file loads with either type. Missing folders are created and an
    // existing file is replaced.
    QString write_sig(const std::string& relative, int samples = 4) {
        const fs::path p = dir / relative;
        fs::create_directories(p.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything opens it.
        std::ofstream(p, std::ios::binary) << std::string(static_cast<std::size_t>(samples) * 2, '\1');
        return QString::fromStdString(p.string());
    }
    // Loading is not complete when open_files returns. Without the wait, the checks that follow
    // would race with it.
    void open(const QStringList& files) {
        ui->next_files = files;
        window.open_files();
        testing::finish_open(window);
    }
    QStringList view_entries() {
        QStringList texts;
        for (QAction* a : window.view_menu()->actions()) texts << a->text();
        return texts;
    }
    // True only if no plot action is disabled. A false result does not mean that all are disabled,
    // which is why the tests of the empty state check every action themselves.
    bool plot_enabled() {
        for (QAction* a : window._plot_actions) {
            if (!a->isEnabled()) return false;
        }
        return true;
    }

    fs::path dir;
    MainWindow window;
    ScriptedUi* ui = nullptr;
};

TEST_F(MainWindowTest, EmptyBufferState) {
    EXPECT_EQ(window.windowTitle(), "Tavrel");
    // The placeholder is an ordinary menu entry, so an empty list still has one action, and it
    // must be disabled.
    EXPECT_EQ(view_entries(), QStringList{"(No files open)"});
    EXPECT_FALSE(window.view_menu()->actions()[0]->isEnabled());
    for (QAction* a : window._plot_actions) EXPECT_FALSE(a->isEnabled());
    window.summarize_header();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].icon, QMessageBox::Information);
    EXPECT_EQ(ui->messages[0].title, "Signal File Header");
    EXPECT_EQ(ui->messages[0].text, "No signal files are open. Use File > Open to load a file first.");
    EXPECT_TRUE(window.statusBar()->isHidden());
    EXPECT_EQ(window.minimumWidth(), MINIMUM_WIDTH);
}

TEST_F(MainWindowTest, OpeningRawFilesAsksForTheirParameters) {
    // Written in capitals to show that the remembered type is matched regardless of case when the
    // dialog preselects it.
    window.config().last_raw_dtype = "FLOAT32";
    QString label;
    ui->on_dialog = [&](QDialog& d) {
        auto& raw = dynamic_cast<RawSignalParamsDialog&>(d);
        label = raw.message_label()->text();
        EXPECT_EQ(raw.dtype_combo()->currentData().toString(), "float32");
        raw.fs_spin()->setValue(500.0);
        // Index 0 is int16, unlike the remembered float32, so the configuration checked below can
        // only hold the dialog's choice.
        raw.dtype_combo()->setCurrentIndex(0);
        return int(QDialog::Accepted);
    };
    // The capital extension must be recognised as a raw file too.
    open({write_sig("a.sig"), write_sig("B.SIG")});
    EXPECT_EQ(label, "Raw .sig files require a sampling frequency and sample type.");
    ASSERT_EQ(window.loaded().size(), 2u);
    EXPECT_EQ(window.config().last_raw_fs, 500.0);
    EXPECT_EQ(window.config().last_raw_dtype, "int16");
    EXPECT_EQ(window.config().last_open_dir, dir.string());
    EXPECT_EQ(window.config().recent_files.size(), 2u);
    EXPECT_EQ(window.windowTitle(), "Tavrel  " + EM + "  2 files");
    EXPECT_EQ(view_entries(), (QStringList{"1.  a.sig", "2.  B.SIG"}));
    EXPECT_EQ(window.view_menu()->actions()[0]->toolTip(), QString::fromStdString((dir / "a.sig").string()));
    EXPECT_TRUE(plot_enabled());
    EXPECT_EQ(kaldex::DATA_VECTORS().size(), 2u);
    EXPECT_EQ(ui->last_filter,
              "All supported (*.h5 *.hdf5 *.parquet *.mat *.csv *.sig);;HDF5 (*.h5 *.hdf5);;"
              "Apache Parquet (*.parquet);;MATLAB (*.mat);;CSV (*.csv);;Raw signal (*.sig);;"
              "All files (*.*)");
}

TEST_F(MainWindowTest, CancellingTheRawDialogReadsNothing) {
    ui->on_dialog = [](QDialog&) { return int(QDialog::Rejected); };
    // The text file would need no raw parameters, but cancelling drops the whole selection: no
    // message appears for it, and the last folder is not remembered.
    open({write_sig("a.sig"), write_sig("notes.txt")});
    EXPECT_TRUE(window.loaded().empty());
    EXPECT_EQ(window.windowTitle(), "Tavrel");
    EXPECT_EQ(window.config().last_raw_fs, 1000.0);
    EXPECT_EQ(window.config().last_open_dir, "");
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(kaldex::DATA_VECTORS().empty());
}

TEST_F(MainWindowTest, ReopeningThroughALinkReplacesTheEntryInPlace) {
    const QString a = write_sig("a.sig", 2);
    open({a, write_sig("b.sig")});
    fs::create_symlink(dir / "a.sig", dir / "link.sig");
    // The file grows from 4 to 20 bytes, which is 10 int16 samples. Finding 10 below proves the
    // content was read again and not taken from the earlier entry.
    std::ofstream(dir / "a.sig", std::ios::binary) << std::string(20, '\2');
    open({QString::fromStdString((dir / "link.sig").string())});
    ASSERT_EQ(window.loaded().size(), 2u);
    // The link resolves to the first file, so its entry is replaced at index 0 instead of being
    // added as a third.
    EXPECT_EQ(window.loaded()[0].path, fs::canonical(dir / "a.sig"));
    EXPECT_EQ(std::get<kaldex::RawSignalFile>(window.loaded()[0].data).n_samples(), 10u);
    EXPECT_EQ(window.windowTitle(), "Tavrel  " + EM + "  2 files");
    EXPECT_EQ(kaldex::DATA_VECTORS().size(), 2u);
}

TEST_F(MainWindowTest, AnEntryOpenedThroughALinkIsNamedAfterTheFileItLeadsTo) {
    const QString two = write_sig("two/run.sig");
    write_sig("one/run.sig");
    fs::create_directories(dir / "links");
    fs::create_symlink(dir / "one" / "run.sig", dir / "links" / "alias.sig");
    // The path is indirect twice over: it steps through ".." and ends in a link whose name differs
    // from its target's.
    open({QString::fromStdString((dir / "links" / ".." / "links" / "alias.sig").string())});
    const fs::path target = fs::canonical(dir / "one" / "run.sig");
    ASSERT_EQ(window.loaded().size(), 1u);
    EXPECT_EQ(window.loaded()[0].path, target);
    EXPECT_EQ(window.windowTitle(), "Tavrel  " + EM + "  run.sig");
    EXPECT_EQ(window.view_menu()->actions()[0]->toolTip(), QString::fromStdString(target.string()));
    EXPECT_EQ(window.config().recent_files, std::vector<std::string>{target.string()});
    const std::vector<PlotChannel> channels = list_plot_channels(window.loaded()[0]);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].file_name, "run.sig");

    // A second run.sig forces folders into both labels. The first must show the target's folder,
    // not the one holding the link.
    open({two});
    const QString sep = "  " + EM + "  ";
    EXPECT_EQ(view_entries(),
              (QStringList{"1.  run.sig" + sep + QString::fromStdString(target.parent_path().string()),
                           "2.  run.sig" + sep + QString::fromStdString(fs::canonical(dir / "two").string())}));
}

TEST_F(MainWindowTest, SameNamedFilesAreLabelledWithTheirFolders) {
    // The names differ only in case and still count as equal, so both get their folder, while
    // solo.sig needs none.
    const QString one = write_sig("one/run.sig"), two = write_sig("two/RUN.sig"), solo = write_sig("solo.sig");
    open({one, two, solo});
    const QString sep = "  " + EM + "  ";
    const QStringList expected = {"1.  run.sig" + sep + QString::fromStdString((dir / "one").string()),
                                  "2.  RUN.sig" + sep + QString::fromStdString((dir / "two").string()), "3.  solo.sig"};
    EXPECT_EQ(view_entries(), expected);
    // The summary popup has to use the same labels and order as the View menu, since both refer to
    // the same entries.
    QStringList popup;
    for (QAction* a : window.summarize_popup()->actions()) popup << a->text();
    EXPECT_EQ(popup, expected);
}

TEST_F(MainWindowTest, FailuresAreListedTogetherAndTheRestLoads) {
    const QString good = write_sig("good.sig");
    const QString odd = write_sig("odd.sig");
    // Replaces the valid content with three bytes, which leaves one over when divided into 2-byte
    // samples.
    std::ofstream(odd.toStdString(), std::ios::binary) << "abc";
    // The first file does not exist. Failures on both sides of the good one show that a bad file
    // does not stop the rest, and the message lists them in the order they were chosen.
    open({QString::fromStdString((dir / "notes.txt").string()), good, odd});
    ASSERT_EQ(window.loaded().size(), 1u);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(ui->messages[0].title, "Open Signal File");
    EXPECT_EQ(
        ui->messages[0].text,
        "Could not read:\n\nnotes.txt: Signal file not found: " + QString::fromStdString((dir / "notes.txt").string()) +
            "\nodd.sig: File size (3 bytes) is not a multiple of int16 sample size (2 bytes): " + odd);
    EXPECT_EQ(window.windowTitle(), "Tavrel  " + EM + "  good.sig");
}

TEST_F(MainWindowTest, EachFailedFileTakesOneLine) {
    // A line break in a file name (and so in the reader's message) must not split its line.
    const QString odd = write_sig("odd\nname.sig");
    std::ofstream(odd.toStdString(), std::ios::binary) << "abc";
    const QString unreadable = QString::fromStdString((dir / "dir.sig").string());
    // A folder with a signal file's extension is reported as a missing file.
    fs::create_directories(dir / "dir.sig");
    open({odd, unreadable});
    ASSERT_EQ(ui->messages.size(), 1u);
    // The line break becomes a space in the path as well as in the name, so two failures give
    // exactly two lines.
    const QString shown_odd = QString::fromStdString((dir / "odd name.sig").string());
    EXPECT_EQ(ui->messages[0].text,
              "Could not read:\n\nodd name.sig: File size (3 bytes) is not a multiple of int16 "
              "sample size (2 bytes): " +
                  shown_odd + "\ndir.sig: Signal file not found: " + unreadable);
}

TEST_F(MainWindowTest, SignalFileHeaderFollowsTheBuffer) {
    open({write_sig("a.sig")});
    // With one file open, the button acts directly. With two, it only opens a menu for choosing
    // between them.
    EXPECT_EQ(window.summarize_button()->popupMode(), QToolButton::DelayedPopup);
    QString text;
    ui->on_dialog = [&](QDialog& d) {
        // Opening the second file sends its raw-parameter dialog through this handler too. The
        // cast leaves that one alone, and accepting it keeps the values it offers.
        if (auto* s = dynamic_cast<ParameterSummaryDialog*>(&d)) text = s->text_view()->toPlainText();
        return int(QDialog::Accepted);
    };
    // Opening the file already recorded the title of the raw-parameter dialog, which would spoil
    // the count of one.
    ui->dialog_titles.clear();
    window.act_summarize->trigger();
    ASSERT_EQ(ui->dialog_titles.size(), 1u);
    EXPECT_EQ(ui->dialog_titles[0], "Signal Parameters " + EM + " a.sig");
    EXPECT_TRUE(text.startsWith("File      : ")) << text.toStdString();

    open({write_sig("b.sig")});
    EXPECT_EQ(window.summarize_button()->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(window.act_summarize->menu(), window.summarize_popup());
    ui->dialog_titles.clear();
    window.summarize_popup()->actions()[1]->trigger();
    ASSERT_EQ(ui->dialog_titles.size(), 1u);
    EXPECT_EQ(ui->dialog_titles[0], "Signal Parameters " + EM + " b.sig");
}

TEST_F(MainWindowTest, ClearingEmptiesBufferAndStore) {
    open({write_sig("a.sig"), write_sig("b.sig")});
    window.clear_file_buffer();
    EXPECT_TRUE(window.loaded().empty());
    EXPECT_TRUE(kaldex::DATA_VECTORS().empty());
    EXPECT_TRUE(window.config().recent_files.empty());
    EXPECT_EQ(window.windowTitle(), "Tavrel");
    EXPECT_EQ(view_entries(), QStringList{"(No files open)"});
    for (QAction* a : window._plot_actions) EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(window.statusBar()->currentMessage(), "Cleared 2 file(s) from memory.");
    // The menu from the two-file state must be detached too, or the action would still offer files
    // that are gone.
    EXPECT_EQ(window.act_summarize->menu(), nullptr);
}

TEST_F(MainWindowTest, HostConfigIsTheMainWindowsLiveRecord) {
    // Created on the stack after the window, and so destroyed before it. The window never gets to
    // delete a child it does not own.
    QWidget child(&window);
    // Changed after the child was created, so the child must look the value up when asked and
    // cannot hold an earlier copy.
    window.config().n = 4096;
    EXPECT_EQ(host_config(&child).n, 4096);
    EXPECT_EQ(host_config_record(&child), &window.config());
    QWidget orphan;
    // Without a main window above it, a widget gets default values but no record, so callers of
    // host_config_record must allow for null.
    EXPECT_EQ(host_config(&orphan).n, 1024);
    EXPECT_EQ(host_config_record(&orphan), nullptr);
}

TEST(RawSignalParamsDialogTest, DefaultsAndNoun) {
    // A frequency of 0 means none is known and becomes 1000. The count of 1 selects the singular
    // noun.
    RawSignalParamsDialog dialog(nullptr, 0.0, "float32", 1);
    EXPECT_EQ(dialog.windowTitle(), "Raw Signal Parameters");
    EXPECT_EQ(dialog.message_label()->text(), "Raw .sig file require a sampling frequency and sample type.");
    EXPECT_EQ(dialog.values().first, 1000.0);
    EXPECT_EQ(dialog.values().second, "float32");
    EXPECT_EQ(dialog.dtype_combo()->itemText(0), "int16  (fixed-point)");
    EXPECT_EQ(dialog.dtype_combo()->itemText(1), "float32  (floating-point)");
    EXPECT_EQ(dialog.fs_spin()->suffix(), " Hz");
    EXPECT_EQ(dialog.fs_spin()->decimals(), 6);
    // A usable frequency is kept, while an unknown type falls back to the first item.
    RawSignalParamsDialog unknown(nullptr, 250.5, "double", 3);
    EXPECT_EQ(unknown.values().first, 250.5);
    EXPECT_EQ(unknown.values().second, "int16");
}

TEST(MainWindowLayout, MenusAndToolbarInOrder) {
    MainWindow window;
    QStringList menus;
    // The menu bar is nested in the header that serves as the window's menu widget, so it has to
    // be searched for there.
    for (QAction* a : window.menuWidget()->findChild<QMenuBar*>()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Plot", "&Configure", "&Help", "&About"}));
    QStringList file;
    for (QAction* a : window.file_menu()->actions()) file << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(file, (QStringList{"&Open...", "&Clear File Buffer", "-", "E&xit"}));
    QStringList plots;
    // Compares the identifiers stored in the actions, which stay the same when a caption is
    // reworded.
    for (QAction* a : window.plot_menu()->actions()) plots << a->data().toString();
    EXPECT_EQ(plots, (QStringList{"time_domain", "time_freq_magnitude", "time_freq_magnitude_phase", "time_periodogram",
                                  "time_autocorrelation"}));
    EXPECT_EQ(window.plot_menu()->actions()[1]->text(), QString::fromUtf8("Time \u2013 frequency &magnitude"));
    QStringList tools;
    for (QAction* a : window.toolbar()->actions()) {
        QWidget* w = window.toolbar()->widgetForAction(a);
        auto* button = qobject_cast<QPushButton*>(w);
        // Some entries are push buttons placed in the bar, whose text is on the widget and not on
        // the action. An entry with no text of either kind is listed as "spacer".
        tools << (button ? button->text() : a->text().isEmpty() ? "spacer" : a->text());
    }
    EXPECT_EQ(tools, (QStringList{"&Open...", "Signal File Header", "&Clear File Buffer", "Help",
                                  "System configuration", "Parameter configuration", "System colors", "spacer",
                                  "Read Configuration", "Save Configuration", "E&xit"}));
    EXPECT_EQ(window.toolbar()->objectName(), "mainToolbar");
    EXPECT_EQ(window.menuWidget()->objectName(), "chromeHeader");
    // Help has to answer its shortcut while another window of the application is active.
    EXPECT_EQ(window.act_help->shortcutContext(), Qt::ApplicationShortcut);
    // Without this, Qt on macOS may move an entry to the application menu on the strength of its
    // text.
    EXPECT_EQ(window.act_help->menuRole(), QAction::NoRole);
}

}  // namespace
}  // namespace tavrel
