// Open reads its files on a worker: the window keeps running, a progress dialog with Cancel comes
// when reading takes long, and Cancel (or closing the window) leaves the buffer as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/main_window.h"
#include "gui_open_support.h"
#include "kaldex/store.h"
#include "scripted_ui.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using testing::finish_open;
using testing::ScriptedUi;

/// The test's side of a reader that reads a file only once it is let through: a permit per file,
/// or all of them once opened. Shared with the worker, which may outlive the test's window.
class Gate : public std::enable_shared_from_this<Gate> {
  public:
    // Permits add up and are spent one per file in pass, so a permit given before the Open starts
    // still lets its first file through. All waiters are woken because each checks the count again
    // for itself.
    void allow(int files = 1) {
        std::lock_guard lock(_mutex);
        _permits += files;
        _changed.notify_all();
    }
    // Adds 1048576 permits, far more than these tests read files, so present and later reads no
    // longer wait. Calling it twice, as a test and then TearDown do, merely adds to the count.
    void open() { allow(1 << 20); }
    std::vector<std::string> started() {
        std::lock_guard lock(_mutex);
        return _started;
    }
    int finished() {
        std::lock_guard lock(_mutex);
        return _finished;
    }
    bool saw_stop() {
        std::lock_guard lock(_mutex);
        return _saw_stop;
    }

    /// Waits for a permit; with honour_stop it gives up when stop is requested, as a reader that
    /// can be ended early does, and otherwise waits on like one that cannot.
    SignalReader reader(bool honour_stop = true) {
        // The captured shared pointer keeps the gate alive for as long as a worker holds the
        // reader, even when the fixture has gone. shared_from_this works only on a gate that a
        // shared_ptr already owns, as the one from make_shared is.
        return [self = shared_from_this(), honour_stop](const fs::path& path, std::optional<double> fs_hz,
                                                        const std::string& dtype, std::stop_token stop) {
            self->pass(path, stop, honour_stop);
            // Counted however the read ends: a stopped read throws rather than return.
            struct Finished {
                Gate& gate;
                ~Finished() {
                    std::lock_guard lock(gate._mutex);
                    ++gate._finished;
                }
            } finished{*self};
            // The count rises after this call has returned or thrown, when the guard above leaves
            // scope. A file still held in pass has no guard yet and so is not counted as finished.
            return read_signal_unregistered(path, fs_hz, dtype, std::move(stop));
        };
    }

  private:
    // Runs on the worker. The name is noted before the wait, so started() lists a file while it is
    // still held, which lets a test act in the middle of a read.
    void pass(const fs::path& path, std::stop_token stop, bool honour_stop) {
        std::unique_lock lock(_mutex);
        _started.push_back(path.filename().string());
        const auto permitted = [this] { return _permits > 0; };
        // The wait that takes the stop token returns on a permit or on a stop request, whichever
        // comes first. The plain wait ends only with a permit, so it keeps its thread busy until
        // allow or open is called.
        if (honour_stop)
            _changed.wait(lock, stop, permitted);
        else
            _changed.wait(lock, permitted);
        // Once true it stays true, so a later read without a stop cannot hide an earlier one. A
        // reader that ignores stop records it too, but only after its permit has come.
        _saw_stop = _saw_stop || stop.stop_requested();
        // A wait ended by stop may find no permit. Taking one regardless would leave -1, and the
        // next allow() would then bring the count to 0 and let nothing through.
        if (_permits > 0) --_permits;
    }

    std::mutex _mutex;
    // The wait that takes a stop token exists only in condition_variable_any, not in
    // condition_variable.
    std::condition_variable_any _changed;
    int _permits = 0;
    int _finished = 0;
    bool _saw_stop = false;
    std::vector<std::string> _started;
};

class OpenReadingTest : public ::testing::Test {
  protected:
    // The store is shared by the whole process, so it is emptied before and after each test. The
    // process id and test name in the folder name keep tests that run side by side apart.
    void SetUp() override {
        kaldex::clear_data_vectors();
        dir = fs::temp_directory_path() / ("tavrel-open-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        window = std::make_unique<MainWindow>();
        auto scripted = std::make_unique<ScriptedUi>();
        // The pointer is taken before the move hands the object over; it must not be used once its
        // new owner has destroyed it.
        ui = scripted.get();
        window->set_user_interaction(std::move(scripted));
        window->show();
    }
    void TearDown() override {
        // The gate opens before the window goes: a reader that ignores stop would otherwise wait
        // for a permit for ever, and the window's destruction with it. The files are removed after
        // that, when no worker reads them any more.
        gate->open();
        window.reset();  // waits for the window's workers
        fs::remove_all(dir);
        kaldex::clear_data_vectors();
    }

    // Writes two bytes per sample, so the default 4 samples make 8 bytes. Writing a name again
    // replaces its content, and the temporary stream is closed before the path is returned, so the
    // file is complete for the reader.
    QString write_sig(const std::string& name, int samples = 4, char fill = '\1') {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << std::string(static_cast<std::size_t>(samples) * 2, fill);
        return QString::fromStdString(p.string());
    }
    /// Starts an Open of files through the gate and returns at once.
    void start_open(const QStringList& files, bool honour_stop = true) {
        window->set_signal_reader(gate->reader(honour_stop));
        ui->next_files = files;
        window->open_files();
    }
    // Puts the real reader in place of the gate, so no permits are needed or spent, and returns
    // once the Open has ended.
    void open_now(const QStringList& files) {
        window->set_signal_reader(read_signal_unregistered);
        ui->next_files = files;
        window->open_files();
        finish_open(*window);
    }
    QProgressDialog* progress() const { return window->findChild<QProgressDialog*>(); }
    bool progress_shown() const { return progress() && progress()->isVisible(); }
    // Runs the event loop while it waits, so what the worker sends to the window can arrive. It
    // returns as soon as the condition holds and gives up after 20 seconds.
    bool wait_for(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    /// What Cancel must leave as it was.
    struct BufferView {
        QString title;
        QStringList view_menu;
        std::vector<std::string> recent;
        std::vector<std::string> store_keys;
        std::vector<std::size_t> samples;
        // Compares member by member, so one changed title, menu entry, recent file, store key or
        // sample count makes two views differ.
        bool operator==(const BufferView&) const = default;
    };
    BufferView buffer_view() const {
        BufferView view{window->windowTitle(), {}, window->config().recent_files, kaldex::DATA_VECTORS().keys(), {}};
        for (QAction* a : window->view_menu()->actions()) view.view_menu << a->text();
        // The sample counts tell apart two readings of the same path, which titles and names alone
        // could not. std::get throws if an entry holds something other than a raw signal file.
        for (const LoadedSignal& entry : window->loaded())
            view.samples.push_back(std::get<kaldex::RawSignalFile>(entry.data).n_samples());
        return view;
    }

    fs::path dir;
    // Declared first so that it outlives the window and its workers.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::unique_ptr<MainWindow> window;
    ScriptedUi* ui = nullptr;
};

TEST_F(OpenReadingTest, ASlowReadShowsProgressForEachFileInTurnAndTheWindowKeepsRunning) {
    start_open({write_sig("first.sig"), write_sig("second.sig", 6)});
    EXPECT_TRUE(window->reading());
    EXPECT_FALSE(window->act_open->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);

    bool timer_ran = false;
    // A zero timer fires only when the event loop turns, so its having run while first.sig is
    // still held shows that the read does not block the window.
    QTimer::singleShot(0, window.get(), [&] { timer_ran = true; });
    ASSERT_TRUE(wait_for([&] { return progress_shown(); }));
    EXPECT_TRUE(timer_ran);
    EXPECT_EQ(progress()->windowTitle(), "Open Signal File");
    EXPECT_EQ(progress()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(progress()->labelText(), "Reading first.sig (1 of 2)...");
    EXPECT_TRUE(window->loaded().empty());

    // One permit frees first.sig alone. The second file then stays held, so its label and the
    // still empty buffer can be checked at leisure.
    gate->allow();
    ASSERT_TRUE(wait_for([&] { return progress()->labelText() == "Reading second.sig (2 of 2)..."; }));
    EXPECT_TRUE(window->loaded().empty()) << "the buffer changes only when the whole Open is read";
    EXPECT_TRUE(kaldex::DATA_VECTORS().empty()) << "the worker must not touch the store";

    gate->allow();
    finish_open(*window);
    EXPECT_EQ(gate->started(), (std::vector<std::string>{"first.sig", "second.sig"}));
    ASSERT_EQ(window->loaded().size(), 2u);
    EXPECT_EQ(window->loaded()[0].path.filename(), "first.sig");
    EXPECT_EQ(window->loaded()[1].path.filename(), "second.sig");
    EXPECT_EQ(kaldex::DATA_VECTORS().size(), 2u);
    // finish_open also carries out posted deferred deletions, so a dialog released through
    // deleteLater is no longer found here.
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(window->act_open->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(OpenReadingTest, AFastReadShowsNoProgress) {
    // Installed on the application, the filter sees the events of its objects and counts a dialog
    // that appears even for a moment. Returning false lets each event go on to its receiver.
    struct ShowWatch : QObject {
        int shown = 0;
        bool eventFilter(QObject* object, QEvent* event) override {
            if (event->type() == QEvent::Show && qobject_cast<QProgressDialog*>(object)) ++shown;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    open_now({write_sig("quick.sig")});
    // Twice the delay gives a progress timer left running after the read the time to fire and be
    // counted.
    QTest::qWait(2 * OPEN_PROGRESS_DELAY_MS);
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(window->loaded().size(), 1u);
    EXPECT_EQ(watch.shown, 0);
}

TEST_F(OpenReadingTest, CancelLeavesTheBufferAsItWasBeforeThatOpen) {
    const QString kept = write_sig("kept.sig", 3);
    open_now({kept});
    const BufferView before = buffer_view();

    // The first file of the Open is read in full, the second is being read when Cancel comes.
    write_sig("kept.sig", 9, '\2');
    // One permit for two files: new.sig is read and kept.sig is held. As kept.sig now has 9
    // samples on disk, a result that slipped through would show as 9 instead of 3 in the buffer
    // view.
    gate->allow();
    start_open({write_sig("new.sig"), kept});
    ASSERT_TRUE(wait_for([&] { return gate->started().size() == 2 && progress_shown(); }));
    // The click is handled before it returns, so the checks on the window need no wait. The worker
    // notices the stop on its own thread, which is why saw_stop is waited for.
    progress()->findChild<QPushButton*>()->click();

    EXPECT_FALSE(window->reading());
    EXPECT_TRUE(window->act_open->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(wait_for([&] { return gate->saw_stop(); })) << "Cancel stops the read";
    QTest::qWait(50);  // whatever the worker still sends must not land
    EXPECT_TRUE(buffer_view() == before);
    EXPECT_TRUE(ui->messages.empty());

    open_now({write_sig("after.sig")});
    EXPECT_EQ(window->loaded().size(), 2u) << "the window opens files again after Cancel";
}

TEST_F(OpenReadingTest, AReaderThatCannotBeStoppedIsLeftBehind) {
    // With false the held read does not react to Cancel; the window must be free at once all the
    // same.
    start_open({write_sig("stuck.sig")}, false);
    ASSERT_TRUE(wait_for([&] { return progress_shown(); }));
    progress()->findChild<QPushButton*>()->click();
    EXPECT_FALSE(window->reading());

    open_now({write_sig("next.sig")});
    ASSERT_EQ(window->loaded().size(), 1u);
    EXPECT_EQ(window->loaded()[0].path.filename(), "next.sig");

    gate->open();
    // Only reads through the gate are counted, so next.sig does not add to this. The short wait
    // after it lets a late result reach the window, where it must change nothing.
    ASSERT_TRUE(wait_for([&] { return gate->finished() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(window->loaded().size(), 1u) << "the abandoned file is dropped";
    EXPECT_EQ(kaldex::DATA_VECTORS().size(), 1u);
}

TEST_F(OpenReadingTest, AnAbandonedWorkerDoesNotHoldUpTheNextOpen) {
    // Even when the pool would run a single thread, the next Open reads at once.
    QThreadPool pool;
    // The stuck read can take up the one thread this pool allows, so a next job that had to queue
    // behind it would never complete.
    pool.setMaxThreadCount(1);
    QWidget host;
    // A shared_ptr calls its deleter even for a null pointer, so this opens the gate on leaving
    // the test, also after a failed ASSERT. Being declared after the pool, it is destroyed first;
    // otherwise the pool's destructor would wait for the held read.
    const std::shared_ptr<void> let_through(nullptr, [this](void*) { gate->open(); });  // before the pool waits
    auto* stuck = new OpenReadJob(&host, pool, gate->reader(false), {write_sig("stuck.sig")}, 250.0, "int16");
    ASSERT_TRUE(wait_for([&] { return gate->started().size() == 1; }));
    stuck->cancel();
    delete stuck;

    auto* next = new OpenReadJob(&host, pool, read_signal_unregistered, {write_sig("next.sig")}, 250.0, "int16");
    bool completed = false;
    QObject::connect(next, &OpenReadJob::completed, [&] { completed = true; });
    EXPECT_TRUE(wait_for([&] { return completed; }));
    const std::vector<FileReadOutcome> outcomes = next->take_outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].loaded);
}

TEST_F(OpenReadingTest, ASecondOpenWaitsForTheFirst) {
    start_open({write_sig("a.sig")});
    // The number of dialogs asked for is kept from after the first Open, so a second dialog would
    // show as one more.
    const int asked = ui->open_dialogs;
    window->open_files();
    EXPECT_EQ(ui->open_dialogs, asked);
    gate->open();
    finish_open(*window);
    EXPECT_EQ(window->loaded().size(), 1u);
}

TEST_F(OpenReadingTest, ClosingTheWindowDuringAReadEndsIt) {
    start_open({write_sig("a.sig")});
    ASSERT_TRUE(wait_for([&] { return progress_shown(); }));
    window->close();
    EXPECT_FALSE(window->reading());
    EXPECT_TRUE(wait_for([&] { return gate->saw_stop(); }));
    QTest::qWait(50);
    EXPECT_TRUE(window->loaded().empty());
}

TEST_F(OpenReadingTest, DestroyingTheWindowDuringAReadLeavesTheWorkerNothingToTouch) {
    start_open({write_sig("a.sig"), write_sig("b.sig")});
    ASSERT_TRUE(wait_for([&] { return gate->started().size() == 1; }));
    // No permit was given, so a.sig is still held and only the stop can end its wait. The reset
    // waits for the worker, so the checks below need no event loop, and TearDown's own reset then
    // finds an empty pointer.
    window.reset();
    EXPECT_TRUE(gate->saw_stop());
    EXPECT_EQ(gate->started(), std::vector<std::string>{"a.sig"}) << "no file is begun after stop";
    EXPECT_TRUE(kaldex::DATA_VECTORS().empty());
}

}  // namespace
}  // namespace tavrel
