// The README's pictures, one per window kind, made from the example files the way a user makes
// them: Open, the header summary, the signal selection, a time-domain and a time-frequency plot,
// and the parameter configuration. Each modal dialog is photographed when it would run.
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "app/main_window.h"
#include "app/parameter_summary_dialog.h"
#include "app/raw_signal_params_dialog.h"
#include "config/parameter_configuration_dialog.h"
#include "plots/select/signal_select_dialog.h"
#include "plots/select/visible_check_box.h"
#include "shots.h"

namespace tavrel::shots {
namespace {

// The example files in the order they are opened, and the channels each plot shows.
const QStringList EXAMPLE_FILES = {"vibration.h5", "ecg.csv", "chirp.sig", "sensors.mat", "machine_log.parquet"};
const std::set<std::pair<QString, QString>> TIME_DOMAIN_CHANNELS = {{"ecg.csv", "lead_I_mV"},
                                                                    {"ecg.csv", "lead_II_mV"}};
const std::set<std::pair<QString, QString>> TIME_FREQUENCY_CHANNELS = {{"vibration.h5", "accelerometers/drive_end"},
                                                                       {"vibration.h5", "accelerometers/fan_end"}};

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

/// Answers the main window's dialogs: opens the examples, photographs each dialog, ticks the
/// channels of the plot being made, and accepts.
class ShotUi : public UserInteraction {
  public:
    ShotUi(QStringList files, QDir out) : files_(std::move(files)), out_(std::move(out)) {}

    const std::set<std::pair<QString, QString>>* ticks = nullptr;  // the next selection
    QString selection_shot;  // the file name the next selection dialog is saved as, or empty
    bool ok = true;
    std::set<QString> dialogs_shot;  // the pictures of dialogs taken so far
    std::vector<QString> messages;

    QStringList open_file_names(QWidget*, const QString&, const QString&, const QString&) override { return files_; }
    void message(QWidget*, QMessageBox::Icon, const QString& title, const QString& text) override {
        messages.push_back(title + ": " + text);
    }
    int run_dialog(QDialog& dialog) override {
        int result = QDialog::Accepted;
        if (auto* select = dynamic_cast<PlotSignalSelectDialog*>(&dialog)) {
            tick(*select);
            if (!selection_shot.isEmpty()) shoot(dialog, selection_shot);
            selection_shot.clear();
        } else if (dynamic_cast<ParameterSummaryDialog*>(&dialog)) {
            shoot(dialog, "header_summary.png");
        } else if (dynamic_cast<ParameterConfigurationDialog*>(&dialog)) {
            shoot(dialog, "parameter_configuration.png");
            result = QDialog::Rejected;
        } else if (dynamic_cast<RawSignalParamsDialog*>(&dialog)) {
            shoot(dialog, "raw_signal.png");
        }
        dialog.hide();
        return result;
    }

  private:
    void shoot(QDialog& dialog, const QString& name) {
        ok &= save_shot(&dialog, out_.filePath(name));
        dialogs_shot.insert(name);
    }
    void tick(PlotSignalSelectDialog& dialog) const {
        // Ticked in the order of the list, as a user would go down it.
        for (const auto& row : dialog.channel_rows()) {
            const std::pair<QString, QString> key{QString::fromStdString(row.channel.file_name),
                                                  QString::fromStdString(row.channel.name)};
            if (ticks && ticks->count(key)) row.box->click();
        }
    }

    QStringList files_;
    QDir out_;
};

QAction* plot_action(const MainWindow& window, const QString& mode) {
    for (QAction* action : window._plot_actions) {
        if (action->data().toString() == mode) return action;
    }
    return nullptr;
}

/// The main window with its View menu opened under it: the file buffer at a glance.
bool main_window_shot(MainWindow& window, const QString& path) {
    settle();
    const QPixmap frame = window.grab();
    QMenu* files = window.view_menu();
    files->popup(window.mapToGlobal(QPoint(0, 0)));
    settle();
    const QPixmap menu = files->grab();
    files->hide();
    QPixmap shot(frame.width(), frame.height() + menu.height() + 8);
    shot.fill(window.palette().color(QPalette::Window));
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, frame);
    painter.drawPixmap(24, frame.height() + 8, menu);
    painter.end();
    return save_png(shot, path);
}

bool plot_shot(MainWindow& window, ShotUi& ui, const QString& mode, const std::set<std::pair<QString, QString>>& ticks,
               const QString& selection_shot, const QString& path) {
    QAction* action = plot_action(window, mode);
    if (!action) return false;
    ui.ticks = &ticks;
    ui.selection_shot = selection_shot;
    const auto before = window.plot_windows().size();
    action->trigger();
    if (window.plot_windows().size() == before) {
        std::cerr << "no " << mode.toStdString() << " window opened\n";
        return false;
    }
    QWidget* plot = window.plot_windows().back();
    // Wide enough for the whole toolbar with its save cluster.
    plot->resize(2500, 1100);
    const bool saved = save_shot(plot, path, 1400);
    plot->close();
    return saved;
}

}  // namespace

bool example_shots(const QString& examples_folder, const QString& out_folder) {
    // The files are opened by name from their folder, so that the pictures show no path of
    // this machine; the configured folders are a user's.
    const QDir out(QDir(out_folder).absolutePath());
    if (!out.mkpath(".")) {
        std::cerr << "cannot make " << out_folder.toStdString() << "\n";
        return false;
    }
    if (!QDir::setCurrent(examples_folder)) {
        std::cerr << "no folder " << examples_folder.toStdString() << "\n";
        return false;
    }
    const QStringList& files = EXAMPLE_FILES;

    MainWindow window;
    auto owned = std::make_unique<ShotUi>(files, out);
    ShotUi& ui = *owned;
    window.set_user_interaction(std::move(owned));
    window.config().signals_dir = "/home/user/signals";
    window.config().configuration_dir = "/home/user/.config/tavrel";
    window.config().images_dir = "/home/user/plots";
    window.config().last_raw_fs = 16000.0;
    window.config().last_raw_dtype = "int16";
    window.resize(900, window.height());
    window.show();

    window.open_files();
    QElapsedTimer waited;
    waited.start();
    while (window.reading() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (window.loaded().size() != static_cast<std::size_t>(files.size())) {
        std::cerr << "opened " << window.loaded().size() << " of " << files.size() << " example files\n";
        for (const QString& m : ui.messages) std::cerr << m.toStdString() << "\n";
        return false;
    }

    bool ok = main_window_shot(window, out.filePath("main_window.png"));
    window.view_menu()->actions().front()->trigger();  // the header summary of vibration.h5
    ok &= plot_shot(window, ui, "time_domain", TIME_DOMAIN_CHANNELS, "signal_selection.png",
                    out.filePath("time_domain.png"));
    ok &= plot_shot(window, ui, "time_freq_magnitude", TIME_FREQUENCY_CHANNELS, "", out.filePath("time_frequency.png"));
    window.configure_parameters();
    for (const char* name :
         {"raw_signal.png", "header_summary.png", "signal_selection.png", "parameter_configuration.png"}) {
        if (!ui.dialogs_shot.count(name)) {
            std::cerr << "the dialog of " << name << " never opened\n";
            ok = false;
        }
    }
    return ok && ui.ok;
}

}  // namespace tavrel::shots
