// Construction, the plot area, the size, the title and closing of the time–frequency window.
#include "plots/time_frequency/magnitude_window.h"

#include <QCloseEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include <qcustomplot.h>

#include "config/host_config.h"
#include "plots/common/axes.h"
#include "plots/common/plot_common.h"
#include "plots/common/plot_widget.h"
#include "plots/common/rates.h"
#include "plots/common/style.h"
#include "plots/common/window.h"
#include "plots/time_frequency/style.h"
#include "shell/screen_fit.h"

namespace tavrel {
namespace {

constexpr int SPLITTER_HANDLE_PX = 3;

// Called from the initialiser list, so an empty selection throws before any plot is made, and
// later code can rely on _channels having a first element. Of ten channels the first eight are
// kept, in their order.
std::vector<PlotChannel> first_channels(std::vector<PlotChannel> channels) {
    if (channels.empty()) throw std::invalid_argument("TimeFrequencyMagnitudeWindow requires at least one signal.");
    if (channels.size() > TIME_FREQUENCY_MAX_CHANNELS) channels.resize(TIME_FREQUENCY_MAX_CHANNELS);
    return channels;
}

QSplitter* new_splitter(Qt::Orientation orientation) {
    auto* splitter = new QSplitter(orientation);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(SPLITTER_HANDLE_PX);
    return splitter;
}

void add_stretched(QSplitter* splitter, QWidget* widget) {
    splitter->addWidget(widget);
    // count() - 1 is the index of the widget just added. Equal factors let the panes share added
    // space alike.
    splitter->setStretchFactor(splitter->count() - 1, 1);
}

// The link runs one way: a range set on the leader reaches the follower, but not the reverse.
void link_x_axes(QCustomPlot* leader, QCustomPlot* follower) {
    QObject::connect(leader->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), follower->xAxis,
                     qOverload<const QCPRange&>(&QCPAxis::setRange));
}

}  // namespace

TimeFrequencyMagnitudeWindow::TimeFrequencyMagnitudeWindow(std::vector<PlotChannel> channels, bool show_phase,
                                                           bool show_periodogram, bool show_autocorrelation,
                                                           QWidget* parent)
    : QMainWindow(parent, Qt::Window), _channels(first_channels(std::move(channels))) {
    // The window frees itself once closed, so it must live on the heap, and a pointer held
    // elsewhere ends with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(time_frequency_style_sheet());
    _view = resolve_view(show_phase, show_periodogram, show_autocorrelation);
    _ys.reserve(_channels.size());
    for (const PlotChannel& channel : _channels) {
        _ys.emplace_back(channel.array);
        // Pushed in step with _ys, so one channel index serves _channels, _ys, _rates and _rows
        // alike.
        _rates.push_back(usable_rate(channel.fs));
        _max_len = std::max(_max_len, _ys.back().size());
    }

    const AppConfig config = _config();
    // The segment moves over the length of the longest channel. The configured length first goes
    // through nearest_fft_length, so that the segment starts with a length the transform can take.
    _segment = SlidingSegment(_max_len, static_cast<long long>(dsp::nearest_fft_length(config.n)),
                              static_cast<long long>(dsp::MIN_FFT_LENGTH), static_cast<long long>(dsp::MAX_FFT_LENGTH));
    // _engine is null until it is built, and engine_length() dereferences it, so this has to come
    // before anything is drawn.
    _rebuild_engine();
    _discrete = config.discrete_waveform;
    _discrete_freq = config.discrete_dft;
    _freq_axis_mode = freq_axis_from_config(config.freq_axis);
    // A name that is not a known window kind gives the default kind instead of an error.
    _window_cache.set_kind(dsp::is_window_kind(config.dft_window) ? config.dft_window : dsp::DEFAULT_WINDOW_KIND);
    _style = plot_style(config);
    _show_time = config.show_time && _all_channels_have_fs();

    // The plots read _view, _style, _rates, _freq_axis_mode and _show_time for their number, look
    // and labels, so all of these are set above. The first _apply_window comes last, when plots,
    // toolbar and status bar exist.
    _build_plot_area();
    _resize_to_configuration();
    _build_toolbar();
    setStatusBar(new_status_bar(this, config));
    _refresh_title();
    _apply_window();
}

TimeFrequencyMagnitudeWindow::~TimeFrequencyMagnitudeWindow() = default;

// Asks the host at every call and returns a copy, so a method that needs several settings should
// keep one copy to have them agree.
AppConfig TimeFrequencyMagnitudeWindow::_config() const {
    return host_config(this);
}

bool TimeFrequencyMagnitudeWindow::_all_channels_have_fs() const {
    return std::all_of(_rates.begin(), _rates.end(), [](const auto& fs) { return fs.has_value(); });
}

void TimeFrequencyMagnitudeWindow::_build_plot_area() {
    for (std::size_t i = 0; i < _channels.size(); ++i) _rows.push_back(_build_channel_plots(i));
    // One entry per plot, in the order of _all_plots(). Zero stands for not drawn yet.
    _drawn_columns.assign(_all_plots().size(), 0);
    for (QCustomPlot* plot : _all_plots())
        connect(plot, &QCustomPlot::afterLayout, this, [this, plot] { _on_plot_laid_out(plot); });
    _arrange_plots();
}

TimeFrequencyMagnitudeWindow::ChannelPlots TimeFrequencyMagnitudeWindow::_build_channel_plots(std::size_t i) {
    const AppConfig config = _config();
    const TraceLook look{QColor(QString::fromStdString(trace_color(config, i))), config.pen_width, config.marker_size};
    const QString name = QString::fromStdString(_channels[i].file_name + " / " + _channels[i].name);

    ChannelPlots row;
    row.time = _new_plot("Amplitude", _x_axis_label());
    row.time->axisRect()->setRangeDrag(Qt::Vertical);  // x follows the segment, never the mouse
    row.time->axisRect()->setRangeZoom(Qt::Vertical);
    row.view_box = new TimeShiftViewBox(row.time);
    // The box reaches the window through this pointer, which is how a drag in the time plot gets
    // to _drag_time_window.
    row.view_box->time_window = this;
    row.time_trace = add_channel_trace(row.time, look, name);

    row.analysis = _new_plot(_spectrum_left_label(), _secondary_axis_label(i));
    row.analysis_trace = add_channel_trace(row.analysis, look, name);

    // In the other views row.phase stays null, so code that walks the plots of a row has to test
    // it.
    if (_view == TimeFrequencyView::magnitude_phase) {
        row.phase = _new_plot("Phase (\u00b0)", _freq_axis_label(i));
        row.phase_trace = add_channel_trace(row.phase, look, name);
        _set_phase_range(row.phase);
        // Both plots show the same bins, so a range set on the analysis plot is passed on to the
        // phase plot.
        link_x_axes(row.analysis, row.phase);
    }
    return row;
}

QCustomPlot* TimeFrequencyMagnitudeWindow::_new_plot(const std::string& left_label, const std::string& bottom_label) {
    QCustomPlot* plot = new_plot_widget();
    style_plot(plot, _style);
    // Opens dragging and zooming for both directions; _build_channel_plots then narrows the time
    // plots to the vertical one.
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->yAxis->setLabel(QString::fromStdString(left_label));
    plot->xAxis->setLabel(QString::fromStdString(bottom_label));
    set_plot_grid(plot, _style, true, _config().grid_alpha);
    plot->legend->setVisible(true);
    return plot;
}

// Lays out one channel as a single column, time above analysis above phase. Several channels get a
// row each, with the same plots side by side, and each column is aligned separately because its
// plots stand below one another.
void TimeFrequencyMagnitudeWindow::_arrange_plots() {
    auto* host = new QWidget;
    host->setObjectName("plotHost");
    auto* layout = new QVBoxLayout(host);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, PLOT_RIGHT_MARGIN_PX, 0);
    QSplitter* outer = new_splitter(Qt::Vertical);
    if (_rows.size() == 1) {
        for (QCustomPlot* plot : {_rows[0].time, _rows[0].analysis, _rows[0].phase})
            if (plot) add_stretched(outer, plot);
        align_column(_all_plots());
    } else {
        for (const ChannelPlots& row : _rows) {
            QSplitter* inner = new_splitter(Qt::Horizontal);
            for (QCustomPlot* plot : {row.time, row.analysis, row.phase})
                if (plot) add_stretched(inner, plot);
            add_stretched(outer, inner);
        }
        // The first time plot leads all the others directly, so setting its x range moves every
        // row.
        for (std::size_t i = 1; i < _rows.size(); ++i) link_x_axes(_rows[0].time, _rows[i].time);
        // Walks the columns through pointers to the members of ChannelPlots. Outside the
        // magnitude-and-phase view the pass for phase collects no plots.
        for (QCustomPlot* ChannelPlots::*column :
             {&ChannelPlots::time, &ChannelPlots::analysis, &ChannelPlots::phase}) {
            std::vector<QCustomPlot*> plots;
            for (const ChannelPlots& row : _rows)
                if (row.*column) plots.push_back(row.*column);
            align_column(plots);
        }
    }
    layout->addWidget(outer);
    // Hands host to the window. It was made without a parent, and through it the layout, splitters
    // and plots come to belong to the window as well.
    setCentralWidget(host);
}

// Several channels get twice the configured height, whether two or eight. A single channel gets
// one and a half times with a phase plot, cut to whole pixels: 401 gives 601.
void TimeFrequencyMagnitudeWindow::_resize_to_configuration() {
    const AppConfig config = _config();
    int height = config.plot_height;
    if (_channels.size() > 1)
        height = 2 * config.plot_height;
    else if (_view == TimeFrequencyView::magnitude_phase)
        height = static_cast<int>(1.5 * config.plot_height);
    resize_on_screen(this, QSize(config.plot_width, height));
}

// Goes row by row, time, analysis, then phase, leaving out null plots. With two channels and
// phase, the second channel's plots have indexes 3 to 5. _drawn_columns is indexed by this order,
// so the two must change together.
std::vector<QCustomPlot*> TimeFrequencyMagnitudeWindow::_all_plots() const {
    std::vector<QCustomPlot*> plots;
    for (const ChannelPlots& row : _rows)
        for (QCustomPlot* plot : {row.time, row.analysis, row.phase})
            if (plot) plots.push_back(plot);
    return plots;
}

void TimeFrequencyMagnitudeWindow::_on_plot_laid_out(QCustomPlot* plot) {
    // Long traces are reduced to the plot's pixel columns; a new width needs a new reduction.
    if (!_toolbar_ready) return;
    const std::vector<QCustomPlot*> plots = _all_plots();
    const auto it = std::find(plots.begin(), plots.end(), plot);
    if (it == plots.end()) return;
    // Redrawing lays the plots out again and so leads back here. The comparison ends that circle:
    // when the width still gives the columns last drawn for, nothing more is asked for.
    if (plot_pixel_columns(plot) != _drawn_columns[static_cast<std::size_t>(it - plots.begin())]) _apply_window();
}

void TimeFrequencyMagnitudeWindow::_replot_all() {
    _frame_replot.request();
}

void TimeFrequencyMagnitudeWindow::_refresh_title() {
    QString rest;
    if (_channels.size() == 1)
        rest = QString::fromStdString(_channels.front().file_name + " / " + _channels.front().name);
    else
        rest = QString("%1 signals").arg(_channels.size());
    setWindowTitle(QString::fromStdString(_view_title()) + " \u2014 " + rest);
}

void TimeFrequencyMagnitudeWindow::closeEvent(QCloseEvent* event) {
    // Stops the sliding before the base class decides, so no further step is driven while the
    // window closes. It stays stopped if the close is refused.
    _motion->set_sliding(false);
    QMainWindow::closeEvent(event);
    // Only an accepted close brings the main window forward. The parent can still be read here,
    // since deletion on close happens after this handler returns.
    if (event->isAccepted()) raise_main_window(parentWidget());
}

}  // namespace tavrel
