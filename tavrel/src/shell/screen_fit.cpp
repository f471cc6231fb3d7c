#include "shell/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace tavrel {
namespace {

// The wanted rectangle shrunk to fit the available area and moved, as little as needed, to lie
// inside it.
QRect fit_on_screen(const QRect& wanted, const QRect& available) {
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.left() + available.width() - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.top() + available.height() - fitted.height()));
    return fitted;
}

// The window system's frame around the client area; none is known before the window is shown.
QMargins frame_margins(const QWidget* window) {
    return window->isVisible() && window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

// Fits the window again once it is first shown and the window system's frame is known, then
// goes away.
class FitOnFirstShow : public QObject {
  public:
    static constexpr const char* NAME = "fitOnFirstShow";
    explicit FitOnFirstShow(QWidget* window) : QObject(window) {
        setObjectName(NAME);
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // The platform window gets its frame only after the show event: fit just after it.
            auto* window = static_cast<QWidget*>(watched);
            window->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    resize_on_screen(window, window->size());
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

QRect available_area(const QWidget* window) {
    const QWidget* anchor = window->isVisible() || !window->parentWidget() ? window : window->parentWidget()->window();
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

void resize_on_screen(QWidget* window, const QSize& size) {
    const QRect available = available_area(window);
    if (available.isEmpty()) {
        window->resize(size);
        return;
    }
    const QMargins frame = frame_margins(window);
    QRect outer(QPoint(), size.grownBy(frame));
    if (window->isVisible())
        outer.moveTopLeft(window->frameGeometry().topLeft());
    else
        outer.moveCenter(available.center());
    const QRect fitted = fit_on_screen(outer, available);
    window->resize(fitted.size().shrunkBy(frame));
    window->move(fitted.topLeft());  // a top-level window's position is its frame's
    if (!window->isVisible() && !window->findChild<QObject*>(FitOnFirstShow::NAME, Qt::FindDirectChildrenOnly))
        new FitOnFirstShow(window);
}

}  // namespace tavrel
