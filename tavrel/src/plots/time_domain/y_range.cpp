// The vertical range of the time-domain window: automatic, or manual with the Gain steps.
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

#include <initializer_list>

#include <qcustomplot.h>

#include "plots/common/axes.h"
#include "plots/common/toolbar.h"
#include "plots/segment/y_range.h"
#include "plots/time_domain/plot_window.h"

namespace tavrel {
// The boxes must be seeded before the redraw, because with automatic mode off _apply_window takes
// the limits from them.
void TimeDomainPlotWindow::_on_auto_y_toggled(bool checked) {
    _set_manual_y_enabled(!checked);
    if (!checked) _seed_y_limits();
    _apply_window();  // ranges y automatically, or applies the seeded limits
}

void TimeDomainPlotWindow::_set_manual_y_enabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{_ymin, _ymax, _gain, _gain_plus, _gain_minus})
        control->setEnabled(enabled);
}

// Merges the channels into one range, so the manual limits seeded from it are common to stacked
// plots too.
SampleRange TimeDomainPlotWindow::_visible_range() const {
    SampleRange range;
    const auto begin = static_cast<std::size_t>(_start);
    const auto end = static_cast<std::size_t>(_start + _window_length());
    for (const ChannelSamples& samples : _ys) range.merge(samples.min_max(begin, end));
    return range;
}

// The seeded pair is also kept as the base that _nudge_y_range hands to nudged_range. Later edits
// of the boxes leave that base alone.
void TimeDomainPlotWindow::_seed_y_limits() {
    const YLimits seeded = widened_range(_visible_range());
    set_quietly(_ymin, seeded.lo);
    set_quietly(_ymax, seeded.hi);
    _y_base_lo = seeded.lo;
    _y_base_hi = seeded.hi;
}

void TimeDomainPlotWindow::_apply_y_range() {
    if (_auto_y->isChecked()) return;
    const double lo = _ymin->value();
    double hi = _ymax->value();
    // Keeps the range from being empty or inverted: limits of 5 and 3 become 5 and 6. The
    // corrected upper limit goes back into its box without a signal, so what is shown matches what
    // is applied.
    if (hi <= lo) {
        hi = lo + 1.0;
        set_quietly(_ymax, hi);
    }
    for (QCustomPlot* plot : _plots) {
        set_padded_y_range(plot, lo, hi);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TimeDomainPlotWindow::_nudge_y_range(int direction) {
    if (_auto_y->isChecked()) return;
    const auto nudged = nudged_range({_ymin->value(), _ymax->value()}, {_y_base_lo, _y_base_hi}, _gain->value(),
                                     direction);
    // Without a result the boxes and the plots stay as they are.
    if (!nudged) return;
    set_quietly(_ymin, nudged->lo);
    set_quietly(_ymax, nudged->hi);
    _apply_y_range();
}

}  // namespace tavrel
