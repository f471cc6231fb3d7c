// Construction, the plot area, the title and closing of the time-domain window.
#include "plots/time_domain/plot_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include <qcustomplot.h>

#include "config/host_config.h"
#include "plots/common/axes.h"
#include "plots/common/channel_trace.h"
#include "plots/common/plot_common.h"
#include "plots/common/plot_widget.h"
#include "plots/common/rates.h"
#include "plots/common/style.h"
#include "plots/common/window.h"
#include "plots/segment/limits.h"
#include "shell/screen_fit.h"

namespace tavrel {
namespace {

// Builds the time-domain window and its plots, and handles its title, closing and Enter in the N
// box. An empty channel list throws before any widget is set up. The constructor reads the
// samples, builds the plots, then the toolbar, and then draws; a layout change runs
// _build_plot_area again. That method fills parallel lists: _plots, _view_boxes, _legends and
// _drawn_columns share the plot index, while _traces and _plot_of_channel go by channel. When a
// layout pass changes a plot's pixel width, its traces are reduced and drawn again.
std::vector<PlotChannel> require_channels(std::vector<PlotChannel> channels) {
    if (channels.empty()) throw std::invalid_argument("TimeDomainPlotWindow requires at least one signal.");
    return channels;
}

// Zoom highlights are drawn above everything, the legend included.
void add_zoom_layer(QCustomPlot* plot) {
    plot->addLayer("zoom", plot->layer("legend"), QCustomPlot::limAbove);
}

}  // namespace

TimeDomainPlotWindow::TimeDomainPlotWindow(std::vector<PlotChannel> channels, QWidget* parent)
    : QMainWindow(parent, Qt::Window), _channels(require_channels(std::move(channels))) {
    // The window deletes itself once a close is accepted, so a pointer kept elsewhere dangles
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QString::fromStdString(_PLOT_WINDOW_QSS));
    _ys.reserve(_channels.size());
    for (const PlotChannel& channel : _channels) {
        _ys.emplace_back(channel.array);
        _max_len = std::max(_max_len, _ys.back().size());
    }
    const AppConfig config = _config();
    _discrete = config.discrete_waveform;
    _overlay = config.overlay;
    _show_time = config.show_time && _all_channels_have_fs();
    // N starts no longer than the longest channel but at least 2: a configured 1024 becomes 300
    // for 300 samples, and 2 for a single sample.
    _segment = SlidingSegment(_max_len, std::min(config.n, std::max(2LL, static_cast<long long>(_max_len))),
                              MIN_WINDOW_LENGTH, MAX_WINDOW_LENGTH);
    // Must come before the plot area, since each new plot is styled from it.
    _style = plot_style(config);
    _build_plot_area();
    _build_toolbar();
    setStatusBar(new_status_bar(this, config));
    _refresh_title();
    // Comes last because drawing uses _y_range and _motion, which are still null while the first
    // plot area is built.
    _apply_window();
}

TimeDomainPlotWindow::~TimeDomainPlotWindow() = default;

AppConfig TimeDomainPlotWindow::_config() const {
    return host_config(this);
}

// A single channel gets one plot whatever the toggle says.
bool TimeDomainPlotWindow::_uses_overlay() const {
    return _overlay || _channels.size() == 1;
}

std::optional<double> TimeDomainPlotWindow::_channel_fs(std::size_t k) const {
    return usable_rate(_channels[k].fs);
}

bool TimeDomainPlotWindow::_all_channels_have_fs() const {
    for (std::size_t k = 0; k < _channels.size(); ++k)
        if (!_channel_fs(k)) return false;
    return true;
}

void TimeDomainPlotWindow::_build_plot_area() {
    // Runs first, while the plots that hold the highlights still exist.
    _clear_zoom_regions();
    _plots.clear();
    _view_boxes.clear();
    _legends.clear();
    _traces.clear();
    _plot_of_channel.clear();
    _drawn_columns.clear();

    auto* host = new QWidget;
    host->setObjectName("plotHost");
    auto* layout = new QVBoxLayout(host);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, PLOT_RIGHT_MARGIN_PX, 0);
    if (_uses_overlay()) {
        QCustomPlot* plot = _new_plot_widget(true);
        for (std::size_t k = 0; k < _channels.size(); ++k) _add_trace(plot, k);
        layout->addWidget(plot);
    } else {
        auto* splitter = new QSplitter(Qt::Vertical);
        splitter->setChildrenCollapsible(false);
        splitter->setHandleWidth(3);
        for (std::size_t k = 0; k < _channels.size(); ++k) {
            QCustomPlot* plot = _new_plot_widget(k + 1 == _channels.size());
            _add_trace(plot, k);
            splitter->addWidget(plot);
            splitter->setStretchFactor(static_cast<int>(k), 1);
        }
        // The other x axes follow the top plot's range; the link runs one way, so it cannot loop.
        for (std::size_t i = 1; i < _plots.size(); ++i)
            connect(_plots.front()->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), _plots[i]->xAxis,
                    qOverload<const QCPRange&>(&QCPAxis::setRange));
        align_column(_plots);
        layout->addWidget(splitter);
    }
    setCentralWidget(host);  // the previous host and its plots are deleted by the window

    // The buttons are null on the first build, which the constructor runs before the toolbar.
    // Later builds need this step because new plots start with grid and legend shown, whatever the
    // buttons say.
    if (_grid_btn) {
        _on_grid_toggled(_grid_btn->isChecked());
        for (QCPLegend* legend : _legends) legend->setVisible(_name_btn->isChecked());
    }
    const AppConfig config = _config();
    const bool stacked = !_uses_overlay() && _channels.size() > 1;
    // A visible window keeps the width the user gave it, but the height goes back to the
    // configured one, doubled when stacked: 400 becomes 800.
    resize_on_screen(
        this, QSize(isVisible() ? width() : config.plot_width, stacked ? 2 * config.plot_height : config.plot_height));
    // The new view boxes do not know that zoom is armed, so they need the selecting cursor again.
    if (_zoom_armed) _set_zoom_cursors(true);
}

QCustomPlot* TimeDomainPlotWindow::_new_plot_widget(bool show_x_label) {
    QCustomPlot* plot = new_plot_widget();
    add_zoom_layer(plot);
    style_plot(plot, _style);
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot->axisRect()->setRangeDrag(Qt::Vertical);  // the x range never follows the mouse
    plot->axisRect()->setRangeZoom(Qt::Vertical);
    plot->yAxis->setLabel("Amplitude");
    plot->xAxis->setLabel(show_x_label ? (_show_time ? "Time (s)" : "Sample") : "");
    set_plot_grid(plot, _style, true, _config().grid_alpha);
    plot->legend->setVisible(true);

    auto* view_box = new TimeShiftViewBox(plot);
    view_box->time_window = this;
    // Read before the push_back below, so it is the position this plot is about to take.
    const std::size_t index = _plots.size();
    connect(plot, &QCustomPlot::afterLayout, this, [this, index, plot] {
        // Replaced plots are deleted later and may still emit a layout signal. Comparing the
        // pointer as well as the index keeps an old plot 0 from acting for the new plot 0.
        if (index < _plots.size() && _plots[index] == plot) _on_plot_laid_out(index);
    });
    _plots.push_back(plot);
    _view_boxes.push_back(view_box);
    _legends.push_back(plot->legend);
    // Zero means not drawn yet; _redraw_traces stores the real count.
    _drawn_columns.push_back(0);
    return plot;
}

// Appends to _traces, which is read by channel index, so channels must be added in order from 0.
// The channel is tied to the newest plot, so the call must follow that plot's creation: stacked,
// channel 2 maps to plot 2; overlaid, every channel maps to plot 0.
void TimeDomainPlotWindow::_add_trace(QCustomPlot* plot, std::size_t k) {
    const AppConfig config = _config();
    const TraceLook look{QColor(QString::fromStdString(trace_color(config, k))), config.pen_width, config.marker_size};
    const PlotChannel& channel = _channels[k];
    _traces.push_back(add_channel_trace(plot, look, QString::fromStdString(channel.file_name + " / " + channel.name)));
    _plot_of_channel.resize(_channels.size());
    _plot_of_channel[k] = _plots.size() - 1;
}

// Does nothing until _y_range exists, as layouts can happen during construction. The redraw stores
// the new column count, so another layout at the same width finds them equal and does not draw
// again.
void TimeDomainPlotWindow::_on_plot_laid_out(std::size_t plot_index) {
    // Long slices are reduced to the plot's pixel columns; a new width needs a new reduction.
    // Nothing the status line reports has changed, so it stays (it may hold a zoom prompt).
    if (_y_range && plot_pixel_columns(_plots[plot_index]) != _drawn_columns[plot_index]) _redraw_traces();
}

void TimeDomainPlotWindow::_refresh_title() {
    if (_channels.size() == 1) {
        const PlotChannel& channel = _channels.front();
        setWindowTitle(QString::fromStdString("Time domain \u2014 " + channel.file_name + " / " + channel.name));
    } else {
        setWindowTitle(QString("Time domain \u2014 %1 signals").arg(_channels.size()));
    }
}

void TimeDomainPlotWindow::_return_to_tavrel() {
    close();
}

void TimeDomainPlotWindow::closeEvent(QCloseEvent* event) {
    // Stops the sliding first, so that no further step is drawn while the window closes.
    _motion->set_sliding(false);
    QMainWindow::closeEvent(event);
    // A refused close leaves this window in front. Deletion comes after this handler, so the
    // parent can still be read here.
    if (event->isAccepted()) raise_main_window(parentWidget());
}

bool TimeDomainPlotWindow::eventFilter(QObject* watched, QEvent* event) {
    // Key presses go to the spin box or to the line edit inside it, so both count. The null test
    // covers events that arrive before the box is made.
    const bool n_box = _n_spin && (watched == _n_spin || watched == _n_spin->findChild<QLineEdit*>());
    if (n_box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            _on_n_return_pressed();
            // The key is consumed here, so the spin box does not handle Enter a second time.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tavrel
