#pragma once
// The record that Save Configuration writes: the main window's configuration with the file
// buffer's paths, the open-file filter and the colours in use.

#include "config/app_config.h"

class QWidget;

namespace tavrel {

/// A copy of window's configuration (a default record when window is no main window), with
/// recent_files, open_file_filter and a full colour map filled in and the folder rules applied.
AppConfig snapshot_configuration(const QWidget* window);
/// The same as snapshot_configuration.
AppConfig collect_configuration(const QWidget* window);

}  // namespace tavrel
