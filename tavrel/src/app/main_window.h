#pragma once
// The main window: a command strip (menu bar and toolbar) that owns the configuration and the
// file buffer. Commands live in their own files; this class wires actions to them.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <vector>

#include "app/open_read_job.h"
#include "app/user_interaction.h"
#include "config/app_config.h"
#include "config/host_config.h"
#include "shell/window_frame.h"
#include "signals/plot_channels.h"
#include "signals/signal_file.h"

class QAction;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

namespace tavrel {

class SystemConfigurationDialog;
class HelpDialog;
class AboutDialog;
class AppIdentityDialog;
class AuthorDialog;
class AcknowledgmentsDialog;
class TitleBar;

inline constexpr int MINIMUM_WIDTH = 600;

class MainWindow : public QMainWindow, public ConfigHost {
    Q_OBJECT
  public:
    MainWindow();
    ~MainWindow() override;

    AppConfig& config() override { return _config; }
    const AppConfig& config() const { return _config; }
    const std::vector<LoadedSignal>& loaded() const { return _loaded; }

    /// Replaces the file choosers, dialogs and message boxes (tests answer them).
    void set_user_interaction(std::unique_ptr<UserInteraction> ui);
    UserInteraction& user_interaction() { return *_ui; }
    /// Replaces the reader of Open (tests make it slow).
    void set_signal_reader(SignalReader reader) { _read_signal = std::move(reader); }
    /// True while the files of an Open are read.
    bool reading() const { return _open_job != nullptr; }

    // Actions, in the order of the action table.
    QAction* act_open = nullptr;
    QAction* act_summarize = nullptr;
    QAction* act_clear = nullptr;
    QAction* act_exit = nullptr;
    QAction* act_system_colors = nullptr;
    QAction* act_parameter_config = nullptr;
    QAction* act_read_config = nullptr;
    QAction* act_save_config = nullptr;
    QAction* act_help = nullptr;
    QAction* act_help_icon = nullptr;
    QAction* act_system_config = nullptr;
    QAction* act_parameter_config_icon = nullptr;
    QAction* act_system_colors_icon = nullptr;
    QAction* act_about = nullptr;
    QAction* act_author = nullptr;
    QAction* act_acknowledgments = nullptr;
    QList<QAction*> _plot_actions;

    QMenu* file_menu() const { return _file_menu; }
    QMenu* view_menu() const { return _view_menu; }
    QMenu* plot_menu() const { return _plot_menu; }
    QToolBar* toolbar() const { return _toolbar; }
    TitleBar* title_bar() const { return _title_bar; }
    QToolButton* summarize_button() const { return _summarize_button; }
    QMenu* summarize_popup() const { return _summarize_popup; }
    const std::vector<PlotChannel>& plot_selection() const { return _plot_selection; }
    const QString& plot_mode() const { return _plot_mode; }
    /// The plot windows that are open, in the order they were opened.
    QList<QWidget*> plot_windows() const;

  public slots:
    void open_files();
    void summarize_header();
    void clear_file_buffer();
    void _rebuild_view_menu();
    void _update_plot_menu();
    void _drop_closed_plot_windows();
    // Configuration commands (config_commands.cpp).
    void configure_system_colors();
    void configure_parameters();
    void show_system_configuration();
    bool read_configuration();
    bool save_configuration();
    // Help and about windows (info_commands.cpp): created on first use, then shown again.
    void show_help();
    void show_about();
    void show_app_identity();
    void show_author();
    void show_acknowledgments();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Edge resizing: the window has no platform frame.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void _create_actions();
    void _create_menus();
    void _create_toolbar();
    QPushButton* _toolbar_button(const QString& text, bool (MainWindow::*slot)(),
                                 const QString& object_name = "toolbarButton");
    void _lock_to_toolbar_height();

    void _accept_open();
    void _end_open();
    void _replace_or_append(LoadedSignal loaded);
    void _refresh_title();
    void _refresh_buffer_views();
    QString _file_label(std::size_t index) const;
    void _populate_file_menu(QMenu* menu);
    void _show_summary(std::size_t index);
    void _plot_selected(const QString& mode, const QString& title);
    void _connect_configuration_commands();
    void _refresh_system_configuration();
    void _connect_info_commands();

    AppConfig _config;
    std::vector<LoadedSignal> _loaded;
    std::vector<PlotChannel> _plot_selection;
    QString _plot_mode;
    QList<QPointer<QWidget>> _plot_windows;
    std::unique_ptr<UserInteraction> _ui;
    SignalReader _read_signal = read_signal_unregistered;
    QThreadPool _read_pool;  // Open's workers; the window waits for them when it goes
    QPointer<OpenReadJob> _open_job;

    QMenu* _file_menu = nullptr;
    QMenu* _view_menu = nullptr;
    QMenu* _plot_menu = nullptr;
    QToolBar* _toolbar = nullptr;
    TitleBar* _title_bar = nullptr;
    EdgeResizer _edge_resizer{*this};
    QToolButton* _summarize_button = nullptr;
    QMenu* _summarize_popup = nullptr;
    QPointer<SystemConfigurationDialog> _config_dialog;
    QPointer<HelpDialog> _help_dialog;
    QPointer<AboutDialog> _about_dialog;
    QPointer<AppIdentityDialog> _identity_dialog;
    QPointer<AuthorDialog> _author_dialog;
    QPointer<AcknowledgmentsDialog> _acknowledgments_dialog;
};

}  // namespace tavrel
