// The configuration commands of the main window: the colour and parameter dialogs, the
// System configuration view, and reading and saving the configuration file.
#include "app/config_commands.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <filesystem>

#include "app/main_window.h"
#include "config/config_file.h"
#include "config/folders.h"
#include "config/parameter_configuration_dialog.h"
#include "config/system_colors_dialog.h"
#include "config/system_configuration_dialog.h"
#include "config/theme_colors.h"
#include "shell/theme.h"
#include "signals/signal_file.h"

namespace tavrel {

namespace {

constexpr int STATUS_MS = 5000;
constexpr const char* CONFIG_FILE_FILTER = "JSON files (*.json);;All files (*.*)";

/// Records path as the last configuration file.
void remember_config_path(AppConfig& config, const QString& path) {
    config.last_config_path = path.toStdString();
    // The folder is made absolute, so it still points to the same place if the working directory
    // changes; the path itself is stored as given.
    config.last_config_dir = std::filesystem::absolute(config.last_config_path).parent_path().string();
}

}  // namespace

AppConfig snapshot_configuration(const QWidget* window) {
    // The cast gives null for a null pointer as well as for another kind of widget, and both then
    // start from a default record.
    const auto* main = qobject_cast<const MainWindow*>(window);
    const AppConfig original = main ? main->config() : AppConfig{};
    AppConfig snapshot = mapping_copy(original);
    // The copy is stamped with the current version, whatever version the configuration carried
    // when it was loaded.
    snapshot.config_version = CONFIG_VERSION;
    // The list is rebuilt from the files now in the buffer; without a main window it stays empty.
    snapshot.recent_files.clear();
    if (main)
        for (const LoadedSignal& entry : main->loaded()) snapshot.recent_files.push_back(entry.path.string());
    snapshot.open_file_filter = open_file_filter();
    // An empty colour map means that no colours were chosen, so the ones in use are recorded.
    // merge_colors then completes a map that holds only some of the colours.
    snapshot.system_colors = merge_colors(original.system_colors.empty() ? current_colors() : original.system_colors);
    apply_folder_parameters(snapshot);
    // The folder follows the last path when there is one; a blank path leaves the stored folder as
    // it was.
    if (const std::string last = trim_blanks(snapshot.last_config_path); !last.empty())
        snapshot.last_config_dir = std::filesystem::path(last).parent_path().string();
    return snapshot;
}

AppConfig collect_configuration(const QWidget* window) {
    return snapshot_configuration(window);
}

void MainWindow::_connect_configuration_commands() {
    // The plain action and its icon twin lead to the same slot, so a change to the command reaches
    // both.
    connect(act_system_colors, &QAction::triggered, this, &MainWindow::configure_system_colors);
    connect(act_system_colors_icon, &QAction::triggered, this, &MainWindow::configure_system_colors);
    connect(act_parameter_config, &QAction::triggered, this, &MainWindow::configure_parameters);
    connect(act_parameter_config_icon, &QAction::triggered, this, &MainWindow::configure_parameters);
    connect(act_read_config, &QAction::triggered, this, &MainWindow::read_configuration);
    connect(act_save_config, &QAction::triggered, this, &MainWindow::save_configuration);
    connect(act_system_config, &QAction::triggered, this, &MainWindow::show_system_configuration);
}

void MainWindow::configure_system_colors() {
    SystemColorsDialog dialog(this, _config.system_colors);
    // Cancelling returns before _config or the theme is touched.
    if (_ui->run_dialog(dialog) != QDialog::Accepted) return;
    _config.system_colors = dialog.colors();
    apply_theme(*qApp, _config.system_colors);
    // An open System configuration view keeps the old colours until it is shown again.
    statusBar()->showMessage("System colors updated. Save the configuration to keep them.", STATUS_MS);
}

void MainWindow::configure_parameters() {
    ParameterConfigurationDialog dialog(this, _config);
    if (_ui->run_dialog(dialog) != QDialog::Accepted) return;
    dialog.apply_to(_config);
    // Runs after apply_to because it works on the folder values just taken over from the dialog.
    apply_folder_parameters(_config);
    // The view is created on first use, so the pointer can be null. A hidden view can be skipped,
    // as showing it fills it again.
    if (_config_dialog && _config_dialog->isVisible()) _refresh_system_configuration();
    statusBar()->showMessage("Folder paths and plot defaults updated. Save the configuration to keep them.", STATUS_MS);
}

// Callers must make sure that _config_dialog exists. The colours in use are put into a copy, so
// displaying them does not write them into _config.
void MainWindow::_refresh_system_configuration() {
    AppConfig shown = mapping_copy(_config);
    shown.system_colors = current_colors();
    _config_dialog->populate(shown);
}

void MainWindow::show_system_configuration() {
    // The view is created once and then reused; this window is its parent and deletes it.
    if (!_config_dialog) _config_dialog = new SystemConfigurationDialog(this);
    _refresh_system_configuration();
    _config_dialog->show();
    // A view that is already open may lie behind other windows, where show() alone would not bring
    // it forward.
    _config_dialog->raise();
    _config_dialog->activateWindow();
}

bool MainWindow::read_configuration() {
    const QString start = QString::fromStdString(configuration_file_start(_config));
    const QString path = _ui->open_file_name(this, "Read Configuration", start, CONFIG_FILE_FILTER);
    if (path.isEmpty()) return false;
    // The file is loaded into a local record, so a failed read leaves the current configuration
    // and theme as they were.
    AppConfig loaded;
    try {
        loaded = AppConfig::load(path.toStdString());
    } catch (const std::exception& e) {
        _ui->message(this, QMessageBox::Critical, "Read Configuration",
                     "Could not read configuration:\n" + QString::fromStdString(e.what()));
        return false;
    }
    // The folder rules and the new path are applied before the record is moved, so _config goes
    // from the old state to the complete new one in one step.
    apply_folder_parameters(loaded);
    remember_config_path(loaded, path);
    _config = std::move(loaded);  // the file buffer stays as it is
    apply_theme(*qApp, _config.system_colors);
    if (_config_dialog && _config_dialog->isVisible()) _refresh_system_configuration();
    statusBar()->showMessage("Loaded configuration from " + path, STATUS_MS);
    return true;
}

bool MainWindow::save_configuration() {
    const QString start = QString::fromStdString(configuration_file_start(_config));
    const QString path = _ui->save_file_name(this, "Save Configuration", start, CONFIG_FILE_FILTER);
    if (path.isEmpty()) return false;
    // Replaces the live configuration with the full snapshot, so that the window and the file hold
    // the same record.
    _config = collect_configuration(this);
    apply_folder_parameters(_config);
    // Must follow the snapshot, which still carries the previous path, and come before the save,
    // so that the file records its own location.
    remember_config_path(_config, path);
    try {
        _config.save(path.toStdString());
    } catch (const std::exception& e) {
        _ui->message(this, QMessageBox::Critical, "Save Configuration",
                     "Could not save configuration:\n" + QString::fromStdString(e.what()));
        return false;
    }
    statusBar()->showMessage("Saved system colors and parameters to " + path, STATUS_MS);
    return true;
}

}  // namespace tavrel
