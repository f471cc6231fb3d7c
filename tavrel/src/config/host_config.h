#pragma once
// How a plot window reaches the main window's live configuration.

#include "config/app_config.h"

class QWidget;

namespace tavrel {

/// The main window's record when widget's parent is the main window, else a default record.
/// Read it at each use: the main window may have replaced its record meanwhile.
AppConfig host_config(const QWidget* widget);

/// The main window's record itself, for the few settings a plot window writes back; nullptr
/// when widget has no main window as parent.
AppConfig* host_config_record(QWidget* widget);

}  // namespace tavrel
