#pragma once
// What the tests of both plot windows share: a host main window as the window's parent (so the
// window reads its configuration) and ways to reach the controls the user sees.

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "app/main_window.h"

namespace tavrel::testing {

/// One word per toolbar entry, left to right: what the user reads, "box" for a spin box, the
/// cluster's name, "|" for a separator, "(slot)" for a hidden entry; a tool button by button_word.
inline std::vector<std::string> toolbar_entries(QToolBar* bar,
                                                const std::function<std::string(const QToolButton&)>& button_word) {
    std::vector<std::string> entries;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator()) {
            entries.push_back("|");
            continue;
        }
        if (!action->isVisible()) {
            entries.push_back("(slot)");
            continue;
        }
        QWidget* w = bar->widgetForAction(action);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            entries.push_back(label->text().toStdString());
        } else if (auto* b = qobject_cast<QToolButton*>(w)) {
            entries.push_back(button_word(*b));
        } else if (qobject_cast<QAbstractSpinBox*>(w)) {
            entries.push_back("box");
        } else if (w->objectName() == "plotGainCluster") {
            entries.push_back("gain");
        } else if (w->objectName() == "plotSaveCluster") {
            entries.push_back("save cluster");
        } else {
            entries.push_back("spacer");
        }
    }
    return entries;
}

template <class Window>
class PlotWindowTest : public ::testing::Test {
  protected:
    PlotWindowTest() : host(std::make_unique<MainWindow>()) {}
    ~PlotWindowTest() override {
        host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Shows the window and lets its plots lay themselves out.
    void show_and_lay_out() {
        window->show();
        QCoreApplication::processEvents();
        for (QCustomPlot* p : window->template findChildren<QCustomPlot*>()) p->replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::processEvents();
    }

    QToolBar* toolbar() const { return window->template findChild<QToolBar*>(); }
    QToolButton* button(const QString& tip) const {
        for (auto* b : toolbar()->template findChildren<QToolButton*>())
            if (b->toolTip() == tip) return b;
        ADD_FAILURE() << "no button with tool tip " << tip.toStdString();
        return nullptr;
    }
    QToolButton* named(const char* object_name) const {
        return toolbar()->template findChild<QToolButton*>(object_name);
    }
    QToolButton* text_button(const QString& text) const {
        for (auto* b : toolbar()->template findChildren<QToolButton*>())
            if (b->text() == text) return b;
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }
    QSpinBox* spin(const QString& tip) const {
        for (auto* s : toolbar()->template findChildren<QSpinBox*>())
            if (s->toolTip() == tip) return s;
        ADD_FAILURE() << "no spin box with tool tip " << tip.toStdString();
        return nullptr;
    }
    QSpinBox* speed() const { return spin("Sliding speed: window hops per second"); }
    QDoubleSpinBox* value_box(int index) const { return toolbar()->template findChildren<QDoubleSpinBox*>().at(index); }
    QTimer* timer() const { return window->template findChild<QTimer*>("slidingTimer"); }

    std::string status() const { return window->statusBar()->currentMessage().toStdString(); }
    /// Steps once as the sliding timer does.
    void tick() const { QMetaObject::invokeMethod(timer(), "timeout", Qt::DirectConnection); }

    std::unique_ptr<MainWindow> host;
    Window* window = nullptr;
};

}  // namespace tavrel::testing
