// The vertical range of the time-domain window: automatic, or manual with the Gain steps.
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include <qcustomplot.h>

#include "plots/time_domain_plot_window.h"

namespace tavrel {
namespace {

// The narrowest half-span "-" leaves, as a fraction of the seeded span.
constexpr double MIN_HALF_SPAN = 0.005;

// Blocks the box's signals, so that a value set by the code does not trigger the slots meant for
// user input.
void set_quietly(QDoubleSpinBox* box, double value) {
    const QSignalBlocker blocker(box);
    box->setValue(value);
}

}  // namespace

// Seeding comes before the redraw, which reads the boxes once automatic mode is off.
void TimeDomainPlotWindow::_on_auto_y_toggled(bool checked) {
    _set_manual_y_enabled(!checked);
    if (!checked) _seed_y_limits();
    _apply_window();  // ranges y automatically, or applies the seeded limits
}

void TimeDomainPlotWindow::_set_manual_y_enabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{_ymin, _ymax, _gain, _gain_plus, _gain_minus})
        control->setEnabled(enabled);
}

SampleRange TimeDomainPlotWindow::_visible_range() const {
    SampleRange range;
    const auto begin = static_cast<std::size_t>(_start);
    const auto end = static_cast<std::size_t>(_start + _window_length());
    for (const ChannelSamples& samples : _ys) range.merge(samples.min_max(begin, end));
    return range;
}

void TimeDomainPlotWindow::_seed_y_limits() {
    const SampleRange range = _visible_range();
    double lo = range.found ? range.lo : -1.0;
    double hi = range.found ? range.hi : 1.0;
    // Equal limits would leave _nudge_y_range without a span to scale by. A constant 20 is seeded
    // as 19 to 21, a constant 0 as -1 to 1.
    if (lo == hi) {
        const double pad = lo == 0.0 ? 1.0 : std::abs(lo) * 0.05;
        lo -= pad;
        hi += pad;
    }
    set_quietly(_ymin, lo);
    set_quietly(_ymax, hi);
    _y_base_lo = lo;
    _y_base_hi = hi;
}

void TimeDomainPlotWindow::_apply_y_range() {
    if (_auto_y->isChecked()) return;
    const double lo = _ymin->value();
    double hi = _ymax->value();
    // An empty or inverted range becomes one unit high, starting at the lower limit.
    if (hi <= lo) {
        hi = lo + 1.0;
        set_quietly(_ymax, hi);
    }
    _set_y_range(lo, hi);
    for (QCustomPlot* plot : _plots) plot->replot(QCustomPlot::rpQueuedReplot);
}

// Widens the range for direction 1 and narrows it for -1, around its present centre. The step is a
// percentage of the seeded span, so it keeps its size as the range changes: with a base of 0 to 10
// and a gain of 10, 0 to 10 becomes -0.5 to 10.5 or 0.5 to 9.5.
void TimeDomainPlotWindow::_nudge_y_range(int direction) {
    if (_auto_y->isChecked()) return;
    const double span0 = _y_base_hi - _y_base_lo;
    if (span0 <= 0.0) return;
    const double f = std::max(1, _gain->value()) / 100.0;
    const double lo = _ymin->value();
    const double hi = _ymax->value();
    const double centre = (lo + hi) / 2.0;
    // The lower bound stops repeated narrowing from collapsing or inverting the range. For a
    // seeded span of 10 the half-span stays at 0.05 or more.
    const double half = std::max((hi - lo) / 2.0 + direction * f * span0 / 2.0, MIN_HALF_SPAN * span0);
    set_quietly(_ymin, centre - half);
    set_quietly(_ymax, centre + half);
    _apply_y_range();
}

}  // namespace tavrel
