/*
 * Reads the files of one Open on a pool thread and reports back through a QFutureWatcher, whose
 * signals arrive on the GUI thread. The worker posts a file's index before reading it, which
 * drives the progress label, and collects the outcomes in Shared, which both sides keep alive.
 * Either cancel or _complete ends the job: the first sets _ended, and the other then does nothing.
 */
#include "app/open_read_job.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace tavrel {

namespace fs = std::filesystem;

/// What the worker fills and the GUI thread takes once the worker's future has finished (the
/// future's end orders the two).
struct OpenReadJob::Shared {
    std::vector<FileReadOutcome> outcomes;
};

namespace {

// Wider names are elided in the middle, so the dialog never outgrows the screen.
constexpr int MAX_NAME_WIDTH_PX = 420;

// Turns every exception into an outcome, so that one bad file neither stops the files after it nor
// shifts the match between outcomes and paths.
FileReadOutcome read_one(const SignalReader& reader, const fs::path& path, std::optional<double> fs_hz,
                         const std::string& dtype, std::stop_token stop) {
    try {
        return {reader(path, fs_hz, dtype, stop), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    } catch (...) {
        return {std::nullopt, "Unknown error while reading the file."};
    }
}

}  // namespace

LoadedSignal read_signal_unregistered(const fs::path& path, std::optional<double> fs_hz, const std::string& dtype,
                                      std::stop_token stop) {
    return read_signal_file(path, {.fs = fs_hz, .dtype = dtype, .register_vectors = false, .stop = std::move(stop)});
}

OpenReadJob::OpenReadJob(QWidget* window, QThreadPool& pool, SignalReader reader, QStringList paths,
                         std::optional<double> fs_hz, std::string dtype)
    : QObject(window), _window(window), _paths(std::move(paths)), _shared(std::make_shared<Shared>()) {
    // The signals are connected before _start_worker sets the future, so no early result is
    // missed.
    connect(&_watcher, &QFutureWatcher<int>::resultReadyAt, this, &OpenReadJob::_show_file);
    connect(&_watcher, &QFutureWatcher<int>::finished, this, &OpenReadJob::_complete);
    QTimer::singleShot(OPEN_PROGRESS_DELAY_MS, this, &OpenReadJob::_show_progress);
    _start_worker(pool, std::move(reader), fs_hz, std::move(dtype));
}

// The dialog's parent is the window and not the job, so it has to be deleted here. The worker may
// run on, since it holds its own references to the promise and Shared.
OpenReadJob::~OpenReadJob() {
    _stop.request_stop();
    delete _dialog;
}

void OpenReadJob::_start_worker(QThreadPool& pool, SignalReader reader, std::optional<double> fs_hz,
                                std::string dtype) {
    std::vector<fs::path> files;
    for (const QString& path : _paths) files.emplace_back(path.toStdString());
    auto promise = std::make_shared<QPromise<int>>();
    _watcher.setFuture(promise->future());
    // The worker owns what it uses; an abandoned one finishes its current file and ends. The pool
    // grows when abandoned workers hold all its threads, so that this one starts at once.
    pool.setMaxThreadCount(std::max(pool.maxThreadCount(), pool.activeThreadCount() + 1));
    pool.start([promise, shared = _shared, reader = std::move(reader), files = std::move(files), fs_hz,
                dtype = std::move(dtype), stop = _stop.get_token()] {
        promise->start();
        for (std::size_t i = 0; i < files.size() && !stop.stop_requested(); ++i) {
            promise->addResult(static_cast<int>(i));
            shared->outcomes.push_back(read_one(reader, files[i], fs_hz, dtype, stop));
        }
        promise->finish();
    });
}

// Valid only after completed(), since the worker appends without a lock until then. The outcomes
// are moved out, so a second call returns an empty vector.
std::vector<FileReadOutcome> OpenReadJob::take_outcomes() {
    return std::move(_shared->outcomes);
}

void OpenReadJob::cancel() {
    if (_ended) return;
    // Set before the signal goes out, so that a slot calling cancel() again returns at once.
    _ended = true;
    _stop.request_stop();
    if (_dialog) _dialog->hide();
    emit cancelled();
}

void OpenReadJob::_complete() {
    if (_ended) return;
    _ended = true;
    if (_dialog) _dialog->hide();
    emit completed();
}

void OpenReadJob::_show_progress() {
    if (_ended) return;
    // The range 0 to 0 shows a busy bar without a percentage.
    _dialog = new QProgressDialog(QString(), "Cancel", 0, 0, _window);
    _dialog->setWindowTitle("Open Signal File");
    _dialog->setWindowModality(Qt::WindowModal);
    _dialog->setAutoReset(false);
    _dialog->setAutoClose(false);
    connect(_dialog, &QProgressDialog::canceled, this, &OpenReadJob::cancel);
    // _current was kept up to date while no dialog existed, so the label starts with the file now
    // being read.
    _show_file(_current);
    _dialog->show();
}

// For index 1 of three paths the label reads "Reading name (2 of 3)..."; a single path gets no
// count.
void OpenReadJob::_show_file(int index) {
    _current = index;
    if (!_dialog) return;
    const QString name =
        _dialog->fontMetrics().elidedText(QFileInfo(_paths.at(index)).fileName(), Qt::ElideMiddle, MAX_NAME_WIDTH_PX);
    QString text = "Reading " + name;
    if (_paths.size() > 1) text += QString(" (%1 of %2)").arg(index + 1).arg(_paths.size());
    _dialog->setLabelText(text + "...");
}

}  // namespace tavrel
