/*
 * Builds the frameless command strip and routes its actions to the window's slots. The constructor
 * creates the actions first, because the menus, the toolbar and _connect_info_commands all use the
 * action pointers. The contents of _loaded decide whether the plot actions are enabled. Mouse
 * presses and moves are offered to _edge_resizer before QMainWindow gets them. Closing cancels a
 * running read and closes the plot windows, while the destructor deletes the read job before the
 * thread pool goes.
 */
#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/icons.h"
#include "shell/title_bar.h"

namespace tavrel {

namespace {

// mode is the key that _plot_selected receives and create_plot_window compares, so a change here
// needs the same change there. The & in label marks the menu mnemonic.
struct PlotMode {
    const char* mode;
    const char* label;
    const char* status_tip;
};

// The dash in these labels is an en dash with a blank on each side.
constexpr PlotMode PLOT_MODES[] = {
    {"time_domain", "&Time domain", "Plot the signal in the time domain"},
    {"time_freq_magnitude", "Time \u2013 frequency &magnitude", "Plot time and frequency-domain magnitude"},
    {"time_freq_magnitude_phase", "Time \u2013 frequency magnitude and &phase",
     "Plot time with frequency-domain magnitude and phase"},
    {"time_periodogram", "Time \u2013 &periodogram", "Plot time and the periodogram"},
    {"time_autocorrelation", "Time \u2013 &autocorrelation/autocovariance",
     "Plot time and the autocorrelation or autocovariance"},
};

// An empty tool_tip leaves Qt's default in place, which is derived from the action's text.
QAction* make_action(QObject* parent, const QString& label, const QString& status_tip, const QString& tool_tip = {}) {
    auto* action = new QAction(label, parent);
    action->setStatusTip(status_tip);
    if (!tool_tip.isEmpty()) action->setToolTip(tool_tip);
    return action;
}

}  // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::FramelessWindowHint), _ui(std::make_unique<UserInteraction>()) {
    setWindowTitle("Tavrel");
    setMinimumWidth(MINIMUM_WIDTH);
    setMouseTracking(true);  // the resize cursor follows the pointer with no button held

    _create_actions();
    _create_menus();
    _create_toolbar();
    _connect_configuration_commands();
    _connect_info_commands();
    _rebuild_view_menu();

    // The central pane has no height, so that the layout holds just the header and the toolbar.
    auto* central = new QWidget(this);
    central->setObjectName("centralPane");
    central->setFixedHeight(0);
    central->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCentralWidget(central);

    // statusBar() creates the bar on first use; hidden, it takes no height from the strip.
    statusBar()->setSizeGripEnabled(false);
    statusBar()->hide();
    // _loaded is still empty here, so the plot actions start disabled.
    _update_plot_menu();
    _lock_to_toolbar_height();
}

// The job is a child of the window, and children are deleted by the base class destructor, which
// runs after the members are gone. Without the explicit delete, _read_pool would wait for a worker
// that nobody had told to stop.
MainWindow::~MainWindow() {
    delete _open_job;  // asks a read still running to stop before the pool waits for its worker
}

// Destroys the previous object, so a reference obtained earlier from user_interaction() dangles
// afterwards. ui must not be null, because the accessor and the commands dereference _ui
// unchecked.
void MainWindow::set_user_interaction(std::unique_ptr<UserInteraction> ui) {
    _ui = std::move(ui);
}

void MainWindow::_create_actions() {
    act_open = make_action(this, "&Open...", "Open a signal file and read its parameters", "Open file");
    act_open->setShortcut(QKeySequence::Open);
    act_open->setIcon(open_file_icon());
    connect(act_open, &QAction::triggered, this, &MainWindow::open_files);

    act_summarize = make_action(this, "Signal File Header", "View the summary of an open signal file",
                                "View the summary of an open signal file");
    act_summarize->setIcon(summarize_icon());
    connect(act_summarize, &QAction::triggered, this, &MainWindow::summarize_header);

    act_clear = make_action(this, "&Clear File Buffer", "Remove open files from memory",
                            "Clear the file buffer. Remove open files from memory.");
    act_clear->setIcon(clear_icon());
    connect(act_clear, &QAction::triggered, this, &MainWindow::clear_file_buffer);

    act_exit = make_action(this, "E&xit", "Exit Tavrel", "Exit");
    act_exit->setShortcut(QKeySequence::Quit);
    act_exit->setIcon(exit_icon());
    connect(act_exit, &QAction::triggered, this, &QWidget::close);

    const QString colors_tip = "Choose Tavrel chrome and plot colors (Fusion)";
    const QString parameters_tip = "Choose folder paths and default plot parameters for new plot windows";
    act_system_colors = make_action(this, "System &colors...", colors_tip);
    act_parameter_config = make_action(this, "Parameter &configuration...", parameters_tip);
    act_read_config = make_action(this, "&Read Configuration...", "Load application configuration from a JSON file");
    act_save_config = make_action(this, "&Save Configuration...", "Save application configuration to a JSON file");

    act_help = make_action(this, "&Help", "Show Tavrel help", "Help");
    act_help->setShortcut(QKeySequence::HelpContents);
    // The shortcut also works while another window of the application, such as a plot window, is
    // active.
    act_help->setShortcutContext(Qt::ApplicationShortcut);
    // NoRole keeps Qt on macOS from choosing a menu role by the action's text.
    act_help->setMenuRole(QAction::NoRole);
    // A second action for the toolbar, with an icon and without the shortcut: the same key on two
    // actions would be ambiguous and trigger neither.
    act_help_icon = make_action(this, "Help", "Show Tavrel help", "Help");
    act_help_icon->setIcon(help_icon());
    act_system_config =
        make_action(this, "System configuration", "Show folders, default parameters, and current system colors",
                    "System configuration");
    act_system_config->setIcon(system_configuration_icon());
    act_parameter_config_icon = make_action(this, "Parameter configuration", parameters_tip, "Parameter configuration");
    act_parameter_config_icon->setIcon(app_parameters_icon());
    act_system_colors_icon = make_action(this, "System colors", colors_tip, "System colors");
    act_system_colors_icon->setIcon(app_color_configuration_icon());

    act_about = make_action(this, "Tavrel", "About Tavrel");
    act_author = make_action(this, "The author", "About the author");
    act_acknowledgments = make_action(this, "Acknowledgments", "Acknowledgments");

    for (const PlotMode& m : PLOT_MODES) {
        QAction* action = make_action(this, QString::fromUtf8(m.label), m.status_tip);
        action->setData(QString(m.mode));
        // The lambda outlives this loop pass, so it captures its own copies of both strings. label
        // still contains its &, which _plot_selected removes.
        const QString mode = m.mode, label = QString::fromUtf8(m.label);
        connect(action, &QAction::triggered, this, [this, mode, label] { _plot_selected(mode, label); });
        _plot_actions.append(action);
    }
}

// The title bar and the menu bar are stacked in one header widget that takes the place of
// QMainWindow's own menu bar. Calling menuBar() later would replace this header with a new, empty
// bar, so new menus must be added through bar.
void MainWindow::_create_menus() {
    auto* header = new QWidget(this);
    header->setObjectName("chromeHeader");
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _title_bar = new TitleBar(this);
    layout->addWidget(_title_bar);
    auto* bar = new QMenuBar(header);
    bar->setNativeMenuBar(false);  // the menu bar always stays inside the window
    layout->addWidget(bar);
    setMenuWidget(header);

    _file_menu = bar->addMenu("&File");
    _file_menu->addAction(act_open);
    _file_menu->addAction(act_clear);
    _file_menu->addSeparator();
    _file_menu->addAction(act_exit);

    _view_menu = bar->addMenu("&View");
    _view_menu->setToolTipsVisible(true);
    // The menu is rebuilt whenever it is about to open, in addition to the first build in the
    // constructor.
    connect(_view_menu, &QMenu::aboutToShow, this, &MainWindow::_rebuild_view_menu);

    _plot_menu = bar->addMenu("&Plot");
    // The menu shares the action objects, so enabling them in _update_plot_menu shows here
    // directly.
    _plot_menu->addActions(_plot_actions);
    connect(_plot_menu, &QMenu::aboutToShow, this, &MainWindow::_update_plot_menu);

    QMenu* configure = bar->addMenu("&Configure");
    configure->addAction(act_system_colors);
    configure->addAction(act_parameter_config);
    configure->addSeparator();
    configure->addAction(act_read_config);
    configure->addAction(act_save_config);

    // Help sits on the bar as a plain action, so a click triggers it without opening a menu.
    bar->addAction(act_help);

    QMenu* about = bar->addMenu("&About");
    about->addAction(act_about);
    about->addAction(act_author);
    about->addAction(act_acknowledgments);
}

void MainWindow::_create_toolbar() {
    _toolbar = new QToolBar("Main", this);
    _toolbar->setObjectName("mainToolbar");
    _toolbar->setMovable(false);
    _toolbar->setFloatable(false);
    _toolbar->setIconSize(QSize(32, 32));
    _toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Keeps a right click from being passed on to the main window, whose default popup could hide
    // the toolbar.
    _toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The edge bands lie in the toolbar's side padding: its hover moves reach the window's
    // resize cursor only when it tracks them (its presses reach the window anyway).
    _toolbar->setMouseTracking(true);
    addToolBar(Qt::TopToolBarArea, _toolbar);

    _toolbar->addAction(act_open);
    _toolbar->addAction(act_summarize);
    // The toolbar makes its button when the action is added, so this lookup has to follow
    // addAction.
    _summarize_button = qobject_cast<QToolButton*>(_toolbar->widgetForAction(act_summarize));
    _toolbar->addAction(act_clear);
    _toolbar->addAction(act_help_icon);
    _toolbar->addAction(act_system_config);
    _toolbar->addAction(act_parameter_config_icon);
    _toolbar->addAction(act_system_colors_icon);
    auto* spacer = new QWidget(_toolbar);
    spacer->setFixedWidth(14);
    spacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    _toolbar->addWidget(spacer);
    _toolbar->addWidget(_toolbar_button("Read Configuration", &MainWindow::read_configuration));
    _toolbar->addWidget(_toolbar_button("Save Configuration", &MainWindow::save_configuration));
    _toolbar->addAction(act_exit);
}

// The slots return bool for direct callers; the signal connection ignores that result. The toolbar
// is the button's parent and owns it.
QPushButton* MainWindow::_toolbar_button(const QString& text, bool (MainWindow::*slot)(), const QString& object_name) {
    auto* button = new QPushButton(text, _toolbar);
    button->setObjectName(object_name);
    button->setCursor(Qt::PointingHandCursor);
    // The button can be reached with Tab, but clicking it does not take the keyboard focus.
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, this, slot);
    return button;
}

void MainWindow::_lock_to_toolbar_height() {
    // The window is a command strip: exactly as tall as its header and toolbar.
    const int header = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    const int height = locked_height(header, _toolbar->sizeHint().height());
    // Fixing the height sets its minimum and maximum alike and leaves the width free, so the
    // window can only be resized sideways.
    setFixedHeight(height);
    resize(shown_width(width(), screen()->availableGeometry().width()), height);
}

// Size hints can change once the style has been applied, so the height computed in the constructor
// is computed again on each show.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    _lock_to_toolbar_height();
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (_edge_resizer.press(*event)) return event->accept();
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (_edge_resizer.move(*event)) return event->accept();
    QMainWindow::mouseMoveEvent(event);
}

// Release is reported for whichever button goes up and, unlike a press or move that the resizer
// takes, the event still goes on to QMainWindow.
void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    _edge_resizer.release();
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_open_job) _open_job->cancel();
    // Closing a window may destroy it, which runs _drop_closed_plot_windows and edits
    // _plot_windows. Looping over a copy keeps the iteration valid, and the QPointers turn null
    // for windows that vanish on the way.
    const QList<QPointer<QWidget>> windows = _plot_windows;
    _plot_windows.clear();
    for (const QPointer<QWidget>& window : windows) {
        if (window) window->close();
    }
    event->accept();
}

// Runs in the constructor and each time the Plot menu opens. _plot_selected checks for an empty
// buffer itself, so it does not depend on this state being current.
void MainWindow::_update_plot_menu() {
    const bool any = !_loaded.empty();
    for (QAction* action : _plot_actions) action->setEnabled(any);
}

}  // namespace tavrel
