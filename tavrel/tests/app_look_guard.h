#pragma once
// The application's look is process-wide: a test that applies the theme keeps one of these, so
// the tests after it see the look it found.

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

#include "config/theme_colors.h"

namespace tavrel::testing {

class AppLookGuard {
  public:
    AppLookGuard() = default;
    AppLookGuard(const AppLookGuard&) = delete;
    AppLookGuard& operator=(const AppLookGuard&) = delete;
    ~AppLookGuard() {
        qApp->setStyleSheet(_sheet);
        QApplication::setPalette(_palette);
        QApplication::setFont(_font);
        set_current_colors({});
    }

  private:
    QString _sheet = qApp->styleSheet();
    QPalette _palette = QApplication::palette();
    QFont _font = QApplication::font();
};

}  // namespace tavrel::testing
