#pragma once
// How a plot window reaches the main window's live configuration.

#include "config/app_config.h"

class QWidget;

namespace tavrel {

/// What the main window offers the windows it parents: its live configuration record. Plot
/// windows and dialogs find the main window through this, never through the application's own
/// headers.
class ConfigHost {
  public:
    virtual AppConfig& config() = 0;

  protected:
    ~ConfigHost() = default;
};

/// The main window's record when widget's parent is the main window, else a default record.
/// Read it at each use: the main window may have replaced its record meanwhile.
AppConfig host_config(const QWidget* widget);

/// The main window's record itself, for the few settings a plot window writes back; nullptr
/// when widget has no main window as parent.
AppConfig* host_config_record(QWidget* widget);

}  // namespace tavrel
