#pragma once
// The time-domain plot window: a window of N samples of every chosen channel, overlaid or
// stacked, continuous or as stems, that the user steps, slides, drags and zooms through.

#include <QMainWindow>
#include <QPointer>

#include <cstddef>
#include <optional>
#include <vector>

#include "plots/common/channel_trace.h"
#include "plots/common/plot_widget.h"
#include "plots/common/segment_controls.h"
#include "plots/common/style.h"
#include "plots/common/time_shift_view_box.h"
#include "plots/samples/channel_samples.h"
#include "plots/segment/limits.h"
#include "plots/segment/sliding_segment.h"
#include "plots/time_domain/zoom_snapshot.h"
#include "signals/plot_channels.h"

class QCPItemRect;
class QCPLegend;
class QCustomPlot;
class QSpinBox;
class QToolBar;
class QToolButton;

namespace tavrel {

class FormatTumbler;

struct AppConfig;

class TimeDomainPlotWindow : public QMainWindow, public TimeShiftOwner {
    Q_OBJECT
  public:
    /// channels: at least one, in selection order; parent: the main window (or none).
    explicit TimeDomainPlotWindow(std::vector<PlotChannel> channels, QWidget* parent = nullptr);
    ~TimeDomainPlotWindow() override;

    bool zoom_armed() const override { return _zoom_armed; }
    void _drag_time_window(ViewBoxDrag& event, TimeShiftViewBox& view_box) override;
    void _drag_zoom_select(ViewBoxDrag& event, TimeShiftViewBox& view_box) override;

    /// Redraws the current window and writes the status line.
    void _apply_window();
    /// The committed window length N, never below 2.
    long long _window_length() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Construction and the plot area.
    AppConfig _config() const;
    void _build_plot_area();
    QCustomPlot* _new_plot_widget(bool show_x_label);
    void _add_trace(QCustomPlot* plot, std::size_t k);
    void _on_plot_laid_out(std::size_t plot_index);
    void _build_toolbar();
    void _build_window_length_controls(QToolBar* bar);
    void _build_icon_buttons(QToolBar* bar);
    void _refresh_title();
    bool _uses_overlay() const;
    bool _all_channels_have_fs() const;
    std::optional<double> _channel_fs(std::size_t k) const;

    // Redraw pieces.
    struct XLimits {
        double left;
        double right;
    };
    XLimits _x_limits(long long n) const;
    void _redraw_traces();
    void _draw_channel(std::size_t k, long long n, std::size_t columns);
    void _write_status_line();

    // Toggles of the display.
    void _on_grid_toggled(bool checked);
    void _on_signal_name_toggled(bool checked);
    void _on_plot_layout_toggled(bool checked);
    void _on_signal_mode_toggled(bool checked);
    void _on_time_axis_toggled(bool checked);
    void _update_x_labels();
    void _return_to_tavrel();
    /// The save button: the window as an image, "Saved {path}" in the status bar.
    void _save_plot();

    // Window length.
    void _set_committed_n(long long n, bool redraw);
    void _refresh_n_buttons();
    void _halve_n();
    void _double_n();
    void _on_n_return_pressed();
    void _on_n_editing_finished();

    /// The manual vertical range on every plot.
    void _apply_y_range();

    // Zoom.
    void _on_zoom_toggled(bool checked);
    void _set_zoom_cursors(bool selecting);
    void _clear_zoom_regions();
    ZoomSnapshot _snapshot_view() const;
    void _restore_zoom_view();
    long long _x_value_to_sample(double x) const;
    void _commit_zoom(double x0, double x1);

    std::vector<PlotChannel> _channels;
    // The channels' samples in their own element type, read as float64 only where a redraw needs
    // them: a float64 copy of every channel would cost several times the files' own storage.
    std::vector<ChannelSamples> _ys;
    std::size_t _max_len = 0;
    SlidingSegment _segment{0, MIN_WINDOW_LENGTH, MIN_WINDOW_LENGTH, MAX_WINDOW_LENGTH};
    bool _discrete = false;
    bool _overlay = false;
    bool _show_time = false;

    std::vector<QCustomPlot*> _plots;
    std::vector<TimeShiftViewBox*> _view_boxes;
    std::vector<QCPLegend*> _legends;
    std::vector<ChannelTrace> _traces;          // the curve and the markers of each channel, in channel order
    std::vector<std::size_t> _plot_of_channel;  // index into _plots of each channel's plot
    std::vector<std::size_t> _drawn_columns;    // pixel columns each plot was last drawn for
    FrameReplot _frame_replot{this, [this] { return _plots; }};
    PlotStyle _style;

    bool _zoom_armed = false;
    std::optional<ZoomSnapshot> _zoom_restore;
    std::vector<QPointer<QCPItemRect>> _zoom_regions;
    double _zoom_x0 = 0.0;
    bool _zoom_pause_sliding = false;

    QSpinBox* _n_spin = nullptr;
    QToolButton* _btn_halve = nullptr;
    QToolButton* _btn_double = nullptr;
    YRangeControls* _y_range = nullptr;
    SegmentMotionControls* _motion = nullptr;
    QToolButton* _grid_btn = nullptr;
    QToolButton* _name_btn = nullptr;
    QToolButton* _layout_btn = nullptr;
    QToolButton* _mode_btn = nullptr;
    QToolButton* _time_btn = nullptr;
    QToolButton* _zoom_btn = nullptr;
    FormatTumbler* _format_tumbler = nullptr;
    QToolButton* _exit_btn = nullptr;
};

}  // namespace tavrel
