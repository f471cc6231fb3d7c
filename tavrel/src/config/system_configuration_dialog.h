#pragma once
// The read-only view of the whole configuration: folders, plot defaults and colours. Created
// once and kept; every populate builds a fresh page.

#include <QDialog>

#include "config/app_config.h"

class QScrollArea;

namespace tavrel {

class SystemConfigurationDialog : public QDialog {
    Q_OBJECT
  public:
    explicit SystemConfigurationDialog(QWidget* parent);

    /// Replaces the page with one that shows config (its colour map merged over the defaults).
    void populate(const AppConfig& config);
    QScrollArea* scroll_area() const { return _scroll; }

  private:
    QScrollArea* _scroll = nullptr;
};

/// The frequency-axis label of a name; a text without a label as it is.
QString freq_axis_label(const QString& name);

}  // namespace tavrel
