// The file-buffer commands of the main window: Open, Signal File Header, Clear File Buffer, and
// the title, labels and menus that follow the buffer.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <filesystem>

#include "app/main_window.h"
#include "app/parameter_summary_dialog.h"
#include "app/raw_signal_params_dialog.h"
#include "config/folders.h"
#include "signals/signal_file.h"

namespace tavrel {

namespace fs = std::filesystem;

namespace {

QString to_qstring(const fs::path& p) {
    return QString::fromStdString(p.string());
}

/// One line of the failure list: "{file name}: {message}", each run of line breaks or other
/// control characters (a file name may hold one) shown as one blank, so that every failed file
/// takes exactly one line.
QString failure_line(const QString& path, const std::string& error) {
    const QString text = QFileInfo(path).fileName() + ": " + QString::fromStdString(error);
    QString line;
    // Remembers whether the last character was a break, so a run gives one blank: "a\r\n\tb"
    // becomes "a b". An ordinary blank is no break and is kept, so "a\n b" has two.
    bool in_break = false;
    for (const QChar c : text) {
        const bool breaks =
            c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        if (!breaks)
            line += c;
        else if (!in_break)
            line += ' ';
        in_break = breaks;
    }
    return line;
}

}  // namespace

void MainWindow::open_files() {
    // The pointer is set from the moment a read starts until _end_open clears it, so it doubles as
    // the busy flag.
    if (_open_job) return;  // one Open at a time
    const QString start = QString::fromStdString(resolved_folder(_config.signals_dir));
    const QStringList chosen =
        _ui->open_file_names(this, "Open Signal File", start, QString::fromStdString(open_file_filter()));
    if (chosen.isEmpty()) return;

    int raw_count = 0;
    // Raw files are told by their extension in any letter case. The count decides whether the
    // parameter dialog is needed and is passed on to it.
    for (const QString& path : chosen) raw_count += path.endsWith(".sig", Qt::CaseInsensitive) ? 1 : 0;
    // Stays empty when no raw file was chosen, so that no rate is passed on for the other formats.
    std::optional<double> fs_hz;
    if (raw_count > 0) {
        RawSignalParamsDialog dialog(this, _config.last_raw_fs, QString::fromStdString(_config.last_raw_dtype),
                                     raw_count);
        // Cancelling here drops the whole selection, including files that need no parameters, and
        // leaves _config unchanged.
        if (_ui->run_dialog(dialog) != QDialog::Accepted) return;
        const auto [rate, dtype] = dialog.values();
        // The one rate and type entered serve all raw files of this selection, and are offered
        // again at the next Open.
        _config.last_raw_fs = rate;
        _config.last_raw_dtype = dtype.toStdString();
        fs_hz = rate;
    }
    _config.last_open_dir = QFileInfo(chosen.front()).absolutePath().toStdString();

    // The files are read on a worker; the buffer changes only when all of them have been read.
    _open_job = new OpenReadJob(this, _read_pool, _read_signal, chosen, fs_hz, _config.last_raw_dtype);
    // Both outcomes end in _end_open, directly or through _accept_open. Without it the Open action
    // would stay disabled and the wait cursor would remain.
    connect(_open_job, &OpenReadJob::completed, this, &MainWindow::_accept_open);
    connect(_open_job, &OpenReadJob::cancelled, this, &MainWindow::_end_open);
    act_open->setEnabled(false);
    setCursor(Qt::WaitCursor);
}

void MainWindow::_accept_open() {
    // The paths and outcomes are taken out first, because _end_open gives up the job and sets the
    // pointer to null.
    const QStringList paths = _open_job->paths();
    std::vector<FileReadOutcome> outcomes = _open_job->take_outcomes();
    _end_open();

    QStringList errors;
    // Outcome i belongs to path i, which is how a failure gets its file name. One failed file does
    // not keep the others out.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].loaded) {
            // Registering has to come before the move on the next line, which hands the content
            // over to the buffer.
            register_signal(*outcomes[i].loaded);
            _replace_or_append(std::move(*outcomes[i].loaded));
        } else {
            errors << failure_line(paths.at(static_cast<qsizetype>(i)), outcomes[i].error);
        }
    }
    // The list is rebuilt from the whole buffer, so it covers files from earlier Opens and holds a
    // reopened file once.
    _config.recent_files.clear();
    for (const LoadedSignal& entry : _loaded) _config.recent_files.push_back(entry.path.string());
    _refresh_buffer_views();

    // All failures share one message, shown after the refresh so that the window already lists the
    // files that were read.
    if (!errors.isEmpty())
        _ui->message(this, QMessageBox::Critical, "Open Signal File", "Could not read:\n\n" + errors.join("\n"));
}

void MainWindow::_end_open() {
    // The job may be inside one of its own signals: it goes once they have returned.
    _open_job->deleteLater();
    // Clearing the pointer at once lets the next Open start, even though the old job is deleted
    // later.
    _open_job = nullptr;
    act_open->setEnabled(true);
    unsetCursor();
}

void MainWindow::_replace_or_append(LoadedSignal loaded) {
    // Entries hold resolved paths, so a file opened through a link is named, labelled and
    // matched by the file itself.
    loaded.path = resolved_signal_path(loaded.path);
    for (LoadedSignal& entry : _loaded) {
        if (entry.path == loaded.path) {
            // A reopened file takes over its old place, so the order and the menu numbers stay the
            // same. If one selection holds the same file twice, the later read wins.
            entry = std::move(loaded);
            return;
        }
    }
    _loaded.push_back(std::move(loaded));
}

void MainWindow::summarize_header() {
    if (_loaded.empty()) {
        _ui->message(this, QMessageBox::Information, "Signal File Header",
                     "No signal files are open. Use File > Open to load a file first.");
    } else if (_loaded.size() == 1) {
        _show_summary(0);
    } else {
        // With several files there is no single header to show. The refreshed menus list them, and
        // picking an entry calls _show_summary with its index.
        _rebuild_view_menu();
    }
}

void MainWindow::_show_summary(std::size_t index) {
    // at() throws for an index outside the buffer, so a stale index cannot read past the end.
    const LoadedSignal& entry = _loaded.at(index);
    ParameterSummaryDialog dialog(this,
                                  QString::fromUtf8("Signal Parameters \u2014 ") + to_qstring(entry.path.filename()),
                                  QString::fromStdString(entry.summary));
    _ui->run_dialog(dialog);
}

void MainWindow::clear_file_buffer() {
    // The count is taken before clearing, since the status message needs it afterwards.
    const std::size_t count = _loaded.size();
    _loaded.clear();
    clear_signal_cache();
    _config.recent_files.clear();
    _refresh_buffer_views();
    statusBar()->showMessage(QString("Cleared %1 file(s) from memory.").arg(count), 4000);
}

// Has to run after each change to _loaded: the menu entries hold indexes into it, and the title
// shows its size or its one file name.
void MainWindow::_refresh_buffer_views() {
    _refresh_title();
    _rebuild_view_menu();
    _update_plot_menu();
}

void MainWindow::_refresh_title() {
    QString title = "Tavrel";
    // One file gives its name and several give their number, as in "3 files"; an empty buffer
    // leaves the bare title.
    if (_loaded.size() == 1)
        title += QString::fromUtf8("  \u2014  ") + to_qstring(_loaded[0].path.filename());
    else if (_loaded.size() > 1)
        title += QString::fromUtf8("  \u2014  %1 files").arg(_loaded.size());
    setWindowTitle(title);
}

QString MainWindow::_file_label(std::size_t index) const {
    const QString name = to_qstring(_loaded[index].path.filename());
    // The loop also counts the entry itself, so a unique name gives 1 and 2 or more means a clash.
    // Letter case is ignored: "A.h5" and "a.h5" both get their folder added.
    int same = 0;
    for (const LoadedSignal& entry : _loaded) {
        if (to_qstring(entry.path.filename()).compare(name, Qt::CaseInsensitive) == 0) ++same;
    }
    if (same < 2) return name;
    return name + QString::fromUtf8("  \u2014  ") + to_qstring(_loaded[index].path.parent_path());
}

void MainWindow::_populate_file_menu(QMenu* menu) {
    // clear() also deletes the actions the menu owns, and their connections with them, so no entry
    // with an outdated index is left behind.
    menu->clear();
    if (_loaded.empty()) {
        // The disabled entry keeps the menu from opening empty.
        menu->addAction("(No files open)")->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < _loaded.size(); ++i) {
        QAction* entry = menu->addAction(QString("%1.  %2").arg(i + 1).arg(_file_label(i)));
        // The full path goes into the tool tip and status tip, because the label shows a folder
        // just for names that clash.
        const QString full_path = to_qstring(_loaded[i].path);
        entry->setToolTip(full_path);
        entry->setStatusTip(full_path);
        // The index is captured by value, as i changes with each turn. It stays valid until the
        // buffer changes, when the menu is built anew.
        connect(entry, &QAction::triggered, this, [this, i] { _show_summary(i); });
    }
}

void MainWindow::_rebuild_view_menu() {
    _populate_file_menu(_view_menu);
    if (_loaded.size() > 1) {
        // The popup is created when a second file first needs it, then kept and refilled.
        if (!_summarize_popup) {
            _summarize_popup = new QMenu(this);
            _summarize_popup->setToolTipsVisible(true);
        }
        _populate_file_menu(_summarize_popup);
        act_summarize->setMenu(_summarize_popup);
        // In this mode a click on the button opens the list at once and does not trigger the
        // action. The button may be null, hence the check.
        if (_summarize_button) _summarize_button->setPopupMode(QToolButton::InstantPopup);
    } else {
        // With at most one file the menu is detached, so a click triggers the action itself. The
        // popup is not deleted by this; _summarize_popup keeps it for later use.
        act_summarize->setMenu(nullptr);
        if (_summarize_button) _summarize_button->setPopupMode(QToolButton::DelayedPopup);
    }
}

}  // namespace tavrel
