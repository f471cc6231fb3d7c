/*
 * Finds the main window's record through the direct parent only; a null widget or any other parent
 * yields no record.
 */
#include "config/host_config.h"

#include <QWidget>

namespace tavrel {

AppConfig* host_config_record(QWidget* widget) {
    auto* host = widget ? dynamic_cast<ConfigHost*>(widget->parentWidget()) : nullptr;
    return host ? &host->config() : nullptr;
}

AppConfig host_config(const QWidget* widget) {
    if (const AppConfig* record = host_config_record(const_cast<QWidget*>(widget))) return *record;
    return AppConfig{};
}

}  // namespace tavrel
