// The "Signal windowing" button and its menu: the DFT window kind in use.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "plots/common/toolbar.h"
#include "plots/time_frequency/magnitude_window.h"
#include "plots/time_frequency/tool_tips.h"

namespace tavrel {
namespace {

// The length is given because the view may lack a terminating null.
QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString label_of(std::string_view kind) { return to_qstring(dsp::window_label(kind)); }

}  // namespace

// Builds the button, a caption and one checkable entry per window type, with the kind in
// _window_cache checked. The cache must therefore hold its kind before this runs.
void TimeFrequencyMagnitudeWindow::_build_window_menu(QToolBar* bar) {
    const QString label = label_of(_window_cache.kind());
    _window_btn = make_toolbar_button("Signal windowing", window_button_tool_tip(label));
    _window_btn->setObjectName("plotWindowKindButton");
    _window_btn->setCursor(Qt::PointingHandCursor);
    _window_btn->setPopupMode(QToolButton::InstantPopup);

    _window_menu = new QMenu(_window_btn);
    _window_menu->setObjectName("plotWindowKindMenu");
    _window_header = _window_menu->addAction(window_menu_header(label));
    // A disabled entry acts as a heading: it can be read but not picked.
    _window_header->setEnabled(false);
    _window_menu->addSeparator();
    _window_actions = new QActionGroup(_window_menu);
    // Picking one entry unchecks the previous one.
    _window_actions->setExclusive(true);
    for (const dsp::WindowType& type : dsp::WINDOW_TYPES) {
        QAction* action = _window_menu->addAction(label_of(type.key));
        action->setCheckable(true);
        // Keeps the key that _on_window_kind_chosen() reads back; the entry's text is meant for
        // display.
        action->setData(to_qstring(type.key));
        action->setChecked(type.key == _window_cache.kind());
        _window_actions->addAction(action);
    }
    // Syncing at each opening means the menu shows the kind held by the cache, whatever set it.
    connect(_window_menu, &QMenu::aboutToShow, this, &TimeFrequencyMagnitudeWindow::_refresh_window_menu);
    connect(_window_actions, &QActionGroup::triggered, this, &TimeFrequencyMagnitudeWindow::_on_window_kind_chosen);
    _window_btn->setMenu(_window_menu);
    bar->addWidget(_window_btn);
}

void TimeFrequencyMagnitudeWindow::_refresh_window_menu() {
    const QString label = label_of(_window_cache.kind());
    _window_header->setText(window_menu_header(label));
    _window_btn->setToolTip(window_button_tool_tip(label));
    for (QAction* action : _window_actions->actions()) {
        // Matches by key, so the entry is found independently of its label.
        if (action->data().toString().toStdString() != _window_cache.kind()) continue;
        const QSignalBlocker blocker(action);
        action->setChecked(true);
        // Highlights the kind in use when the menu opens.
        _window_menu->setActiveAction(action);
    }
}

void TimeFrequencyMagnitudeWindow::_on_window_kind_chosen(QAction* action) {
    const QString key = action->data().toString();
    // An action without a key selects the default kind.
    const std::string kind = key.isEmpty() ? std::string(dsp::DEFAULT_WINDOW_KIND) : key.toStdString();
    // Returns early for the current kind, which keeps the cached taper and avoids a needless
    // analysis.
    if (kind == _window_cache.kind()) return;
    _window_cache.set_kind(kind);  // drops the old taper
    // The cache already holds the new kind here, so the labels and then the redraw both use it.
    _refresh_window_menu();
    _apply_window();
}

}  // namespace tavrel
