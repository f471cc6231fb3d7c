#pragma once
// The editor of the folders and the plot defaults that new plot windows start with. Its values
// reach a record only through apply_to, which the main window calls after OK.

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

#include "config/app_config.h"
#include "config/color_chips.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavrel {

/// The folder chooser of the Browse buttons: an empty text when cancelled. Tests replace it.
using FolderChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
FolderChooser default_folder_chooser();

inline constexpr int TRACE_COLOR_BUTTONS = 16;

class ParameterConfigurationDialog : public QDialog {
    Q_OBJECT
  public:
    ParameterConfigurationDialog(QWidget* parent, const AppConfig& config);

    /// Writes the editors' values into config; its colour map is not touched.
    void apply_to(AppConfig& config) const;

    struct Editors {
        QLineEdit* signals_dir = nullptr;
        QLineEdit* configuration_dir = nullptr;
        QLineEdit* images_dir = nullptr;
        std::array<QPushButton*, 3> browse{};
        QSpinBox* n = nullptr;
        QSpinBox* advance_percent = nullptr;
        QSpinBox* slide_hops_per_s = nullptr;
        QSpinBox* gain_percent = nullptr;
        QCheckBox* auto_range = nullptr;
        QComboBox* overlay = nullptr;
        QComboBox* show_time = nullptr;
        QComboBox* discrete_waveform = nullptr;
        QComboBox* discrete_dft = nullptr;
        QComboBox* freq_axis = nullptr;
        QComboBox* dft_window = nullptr;
        QCheckBox* grid = nullptr;
        QDoubleSpinBox* grid_alpha = nullptr;
        QDoubleSpinBox* pen_width = nullptr;
        QSpinBox* marker_size = nullptr;
        QCheckBox* antialias = nullptr;
        QSpinBox* plot_width = nullptr;
        QSpinBox* plot_height = nullptr;
        QDoubleSpinBox* last_raw_fs = nullptr;
        QComboBox* last_raw_dtype = nullptr;
        std::array<QPushButton*, TRACE_COLOR_BUTTONS> trace{};
        QPushButton* restore_defaults = nullptr;
    };
    const Editors& editors() const { return _e; }
    const QStringList& trace_colors() const { return _trace_colors; }

    void set_color_chooser(ColorChooser chooser) { _choose_color = std::move(chooser); }
    void set_folder_chooser(FolderChooser chooser) { _choose_folder = std::move(chooser); }

  private:
    QWidget* _folders_group();
    QWidget* _parameters_group();
    QWidget* _folder_row(QLineEdit*& edit, QPushButton*& browse, const QString& tool_tip);
    QWidget* _plot_size_row();
    QWidget* _trace_color_grid();
    void _load(const AppConfig& config);
    void _paint_trace_button(int index);
    void _choose_trace_color(int index);

    Editors _e;
    QStringList _trace_colors;
    ColorChooser _choose_color = default_color_chooser();
    FolderChooser _choose_folder = default_folder_chooser();
};

}  // namespace tavrel
