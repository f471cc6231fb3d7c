#pragma once
// The time–frequency window: for every chosen channel the current segment of N samples beside
// one analysis of it (DFT magnitude, magnitude and phase, periodogram, or autocorrelation and
// autocovariance), recomputed at every move of the segment.

#include <QMainWindow>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/fft.h"
#include "dsp/windows.h"
#include "plots/common/channel_trace.h"
#include "plots/common/plot_widget.h"
#include "plots/common/segment_controls.h"
#include "plots/common/style.h"
#include "plots/common/time_shift_view_box.h"
#include "plots/common/toolbar.h"
#include "plots/samples/channel_samples.h"
#include "plots/samples/columns.h"
#include "plots/segment/sliding_segment.h"
#include "plots/time_frequency/analysis.h"
#include "plots/time_frequency/axes.h"
#include "plots/time_frequency/mode.h"
#include "signals/plot_channels.h"

class QAction;
class QActionGroup;
class QCustomPlot;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace tavrel {

class FormatTumbler;

struct AppConfig;

/// The most channels one window shows; further ones are dropped.
inline constexpr std::size_t TIME_FREQUENCY_MAX_CHANNELS = 8;

class TimeFrequencyMagnitudeWindow : public QMainWindow, public TimeShiftOwner {
    Q_OBJECT
  public:
    /// channels: at least one, in selection order; at most one flag set, none for the magnitude.
    explicit TimeFrequencyMagnitudeWindow(std::vector<PlotChannel> channels, bool show_phase = false,
                                          bool show_periodogram = false, bool show_autocorrelation = false,
                                          QWidget* parent = nullptr);
    ~TimeFrequencyMagnitudeWindow() override;

    // The window has no zoom: every left drag in a time plot moves the segment.
    bool zoom_armed() const override { return false; }
    void _drag_time_window(ViewBoxDrag& event, TimeShiftViewBox& view_box) override;
    void _drag_zoom_select(ViewBoxDrag&, TimeShiftViewBox&) override {}

    /// Recomputes and redraws every plot for the current state and writes the status line.
    void _apply_window();

    struct XLimits {
        double left;
        double right;
    };
    /// Bins of channel i on the current frequency axis.
    std::vector<double> _freq_axis(std::size_t i) const;
    /// Lags 0 … count−1, in seconds when the time axis is shown and the rate is known.
    std::vector<double> _lag_values(std::size_t count, std::optional<double> rate) const;
    /// The time plots' x range for window length n.
    XLimits _x_limits(long long n) const;
    std::string _freq_axis_label(std::size_t i) const;
    std::string _lag_axis_label() const;
    /// The bottom label of channel i's analysis plot.
    std::string _secondary_axis_label(std::size_t i) const;
    std::string _x_axis_label() const;
    /// Whether channel i's analysis (and phase) axis counts bins or lags rather than measuring.
    bool _analysis_axis_counts(std::size_t i) const;
    std::string _spectrum_left_label() const;
    std::string _view_title() const;
    std::string _dft_spectrum_name() const;

    long long window_length() const noexcept { return _segment.n(); }
    std::size_t engine_length() const noexcept { return _engine->n(); }
    long long start() const noexcept { return _segment.start(); }
    TimeFrequencyView view() const noexcept { return _view; }
    const std::string& window_kind() const noexcept { return _window_cache.kind(); }
    FreqAxisMode freq_axis_mode() const noexcept { return _freq_axis_mode; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    /// The plots and traces of one channel; phase only in the magnitude-and-phase view.
    struct ChannelPlots {
        QCustomPlot* time = nullptr;
        QCustomPlot* analysis = nullptr;
        QCustomPlot* phase = nullptr;
        TimeShiftViewBox* view_box = nullptr;
        ChannelTrace time_trace;
        ChannelTrace analysis_trace;
        ChannelTrace phase_trace;
    };

    // Construction and the plot area.
    AppConfig _config() const;
    void _build_plot_area();
    ChannelPlots _build_channel_plots(std::size_t i);
    QCustomPlot* _new_plot(const std::string& left_label, const std::string& bottom_label);
    void _arrange_plots();
    void _resize_to_configuration();
    void _refresh_title();
    bool _all_channels_have_fs() const;
    std::vector<QCustomPlot*> _all_plots() const;
    void _on_plot_laid_out(QCustomPlot* plot);
    void _replot_all();

    // Redraw pieces.
    std::vector<SegmentAnalysis> _segment_jobs(std::map<std::size_t, std::vector<double>>& tapers);
    /// One channel's trace points for a frame, reckoned beside the other channels' and handed
    /// to its plots on the GUI thread.
    struct ChannelPoints {
        std::size_t time_columns = 0;
        std::size_t analysis_columns = 0;
        std::size_t phase_columns = 0;
        TracePoints time;
        TracePoints analysis;
        TracePoints phase;
        std::size_t analysis_count = 0;
        std::size_t phase_count = 0;
        std::vector<double> axis;
    };
    void _reckon_channel(std::size_t i, SegmentAnalysis& job, ChannelPoints& points) const;
    void _draw_channel(std::size_t i, const SegmentAnalysis& job, ChannelPoints& points);
    void _write_status_line();
    static void _set_phase_range(QCustomPlot* plot);
    std::optional<double> _time_rate(std::size_t i) const;

    // Toolbar.
    void _build_toolbar();
    void _build_window_menu(QToolBar* bar);
    void _build_icon_buttons(QToolBar* bar);

    // Window length and its engine.
    void _rebuild_engine();
    void _set_window_length(long long n);
    void _refresh_n_controls();

    // The manual vertical range, on the time plots only.
    void _on_manual_range_changed();
    void _apply_manual_y_range();

    // Display toggles.
    void _on_grid_toggled(bool checked);
    void _on_signal_name_toggled(bool checked);
    void _on_autocovariance_toggled(bool checked);
    void _on_signal_mode_toggled(bool checked);
    void _on_dft_display_toggled(bool checked);
    void _on_freq_axis_clicked();
    void _on_time_axis_toggled(bool checked);
    /// The save button: the window as an image, "Saved {path}" in the status bar.
    void _save_plot();
    void _refresh_dft_display_tip();
    void _refresh_analysis_bottom_labels();

    // Window kind.
    void _refresh_window_menu();
    void _on_window_kind_chosen(QAction* action);

    std::vector<PlotChannel> _channels;
    // Samples stay in their own element type and are read as float64 per segment.
    std::vector<ChannelSamples> _ys;
    std::vector<std::optional<double>> _rates;  // usable rate per channel
    std::size_t _max_len = 0;
    SlidingSegment _segment{0, static_cast<long long>(dsp::MIN_FFT_LENGTH), static_cast<long long>(dsp::MIN_FFT_LENGTH),
                            static_cast<long long>(dsp::MAX_FFT_LENGTH)};
    std::unique_ptr<dsp::FftLookupTable> _engine;
    TimeFrequencyView _view = TimeFrequencyView::magnitude;
    bool _use_autocovariance = false;
    bool _discrete = false;
    bool _discrete_freq = false;
    FreqAxisMode _freq_axis_mode = FreqAxisMode::hz;
    bool _show_time = false;
    dsp::DftWindowCache _window_cache;
    PlotStyle _style;

    std::vector<ChannelPlots> _rows;
    std::vector<std::size_t> _drawn_columns;  // per plot of _all_plots(), the columns last drawn for
    FrameReplot _frame_replot{this, [this] { return _all_plots(); }};
    bool _toolbar_ready = false;

    QLabel* _n_label = nullptr;
    QToolButton* _btn_halve = nullptr;
    QToolButton* _btn_double = nullptr;
    YRangeControls* _y_range = nullptr;
    SegmentMotionControls* _motion = nullptr;
    QToolButton* _grid_btn = nullptr;
    QToolButton* _window_btn = nullptr;
    QMenu* _window_menu = nullptr;
    QAction* _window_header = nullptr;
    QActionGroup* _window_actions = nullptr;
    QToolButton* _name_btn = nullptr;
    QToolButton* _acov_btn = nullptr;
    QToolButton* _mode_btn = nullptr;
    QToolButton* _dft_btn = nullptr;
    QToolButton* _freq_axis_btn = nullptr;
    QToolButton* _time_btn = nullptr;
    FormatTumbler* _format_tumbler = nullptr;
    QToolButton* _exit_btn = nullptr;
};

}  // namespace tavrel
