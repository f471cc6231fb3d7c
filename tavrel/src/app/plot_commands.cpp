// The plot commands of the main window: gather the channels of the buffer, let the user choose
// them, open the plot window of the mode, and keep track of the windows opened.

#include <QWidget>

#include "app/main_window.h"
#include "app/plot_window_factory.h"
#include "plots/select/signal_select_dialog.h"

namespace tavrel {

void MainWindow::_plot_selected(const QString& mode, const QString& title) {
    if (_loaded.empty()) {
        _ui->message(this, QMessageBox::Information, "Plot",
                     "No signal files are open. Use File > Open to load a file first.");
        return;
    }
    // The label doubles as the dialog title, so its mnemonic mark goes: "&Time domain" becomes
    // "Time domain".
    const QString plot_title = QString(title).remove('&');
    std::vector<ChannelGroup> groups;
    bool any = false;
    for (std::size_t i = 0; i < _loaded.size(); ++i) {
        groups.emplace_back(_file_label(i), list_plot_channels(_loaded[i]));
        // One file with at least one channel is enough to go on; files without channels still get
        // their group.
        any = any || !groups.back().second.empty();
    }
    if (!any) {
        _ui->message(this, QMessageBox::Information, "Plot",
                     "The open files do not contain waveform signals that can be plotted.");
        return;
    }
    const int limit = mode == "time_domain" ? TIME_DOMAIN_MAX_SIGNALS : OTHER_PLOT_MAX_SIGNALS;
    PlotSignalSelectDialog dialog(this, plot_title, std::move(groups), limit);
    if (_ui->run_dialog(dialog) != QDialog::Accepted) return;
    // Stored only after the dialog was accepted, so cancelling keeps the previous selection and
    // mode.
    _plot_selection = dialog.selected_channels();
    _plot_mode = mode;

    QWidget* window = create_plot_window(mode, _plot_selection, this);
    if (!window) return;
    _plot_windows.append(window);
    // Qt clears QPointers before it emits destroyed, so the slot already finds this window's entry
    // null and can remove it.
    connect(window, &QObject::destroyed, this, &MainWindow::_drop_closed_plot_windows);
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::_drop_closed_plot_windows() {
    _plot_windows.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
}

// Skips entries whose window is gone, so callers get no null pointers. The order is that of
// appending, hence of opening.
QList<QWidget*> MainWindow::plot_windows() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : _plot_windows) {
        if (w) out.append(w);
    }
    return out;
}

}  // namespace tavrel
