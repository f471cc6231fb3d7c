#pragma once
// The reads of one Open, on a worker thread: the files one after another in the user's order, a
// progress dialog with Cancel once reading takes noticeably long, and the outcomes handed back
// to the GUI thread in that order.

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "signals/signal_file.h"

class QProgressDialog;
class QThreadPool;
class QWidget;

namespace tavrel {

/// Reads one file without touching the vector store; it runs on a worker thread and should end
/// soon after stop is requested (what it returns then is dropped).
using SignalReader = std::function<LoadedSignal(const std::filesystem::path& path, std::optional<double> fs,
                                                const std::string& dtype, std::stop_token stop)>;

/// The reader of the application: read_signal_file without registering.
LoadedSignal read_signal_unregistered(const std::filesystem::path& path, std::optional<double> fs,
                                      const std::string& dtype, std::stop_token stop);

/// One file of an Open: its record, or the reader's message when it failed.
struct FileReadOutcome {
    std::optional<LoadedSignal> loaded;
    std::string error;
};

/// How long reading goes on before the progress dialog appears.
inline constexpr int OPEN_PROGRESS_DELAY_MS = 500;

class OpenReadJob : public QObject {
    Q_OBJECT
  public:
    /// Starts reading paths at once on a thread of pool; window is the progress dialog's parent.
    /// The pool must outlive the job; destroying the pool waits for the worker.
    OpenReadJob(QWidget* window, QThreadPool& pool, SignalReader reader, QStringList paths, std::optional<double> fs,
                std::string dtype);
    /// Requests stop and leaves a worker still reading to end by itself; nothing it does after
    /// this reaches the window.
    ~OpenReadJob() override;

    const QStringList& paths() const { return _paths; }
    /// After completed(): the outcome of every path, in the order of paths().
    std::vector<FileReadOutcome> take_outcomes();

  public slots:
    /// Ends the Open without its files: stops the read and emits cancelled().
    void cancel();

  signals:
    void completed();
    void cancelled();

  private:
    struct Shared;
    void _start_worker(QThreadPool& pool, SignalReader reader, std::optional<double> fs, std::string dtype);
    void _show_progress();
    void _show_file(int index);
    void _complete();

    QWidget* _window;
    QStringList _paths;
    std::shared_ptr<Shared> _shared;
    std::stop_source _stop;
    QFutureWatcher<int> _watcher;  // a result is the index of the file the worker starts on
    QPointer<QProgressDialog> _dialog;
    int _current = 0;
    bool _ended = false;
};

}  // namespace tavrel
