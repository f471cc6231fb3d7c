// The vertical range of the time plots: automatic, or manual with the Gain steps. The analysis
// plots always fit their traces and the phase plots keep −180 … 180.
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

#include <qcustomplot.h>

#include "plots/common/axes.h"
#include "plots/common/toolbar.h"
#include "plots/time_frequency/magnitude_window.h"

namespace tavrel {
// Manual mode is entered by enabling the boxes and filling them from the samples now in view,
// before _apply_window runs, so that it starts from limits that fit the data.
void TimeFrequencyMagnitudeWindow::_on_auto_range_toggled(bool checked) {
    _set_manual_range_enabled(!checked);
    if (!checked) _seed_y_limits();
    _apply_window();
}

void TimeFrequencyMagnitudeWindow::_set_manual_range_enabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{_ymin, _ymax, _gain.gain, _gain.plus, _gain.minus})
        control->setEnabled(enabled);
}

// Merges each channel's extremes over _start up to _start + _n into one range and widens it. The
// result also stays in _y_base, which later Gain steps are measured against, so editing the boxes
// does not shift that reference.
void TimeFrequencyMagnitudeWindow::_seed_y_limits() {
    SampleRange range;
    const auto begin = static_cast<std::size_t>(_start);
    const auto end = static_cast<std::size_t>(_start + _n);
    for (const ChannelSamples& samples : _ys) range.merge(samples.min_max(begin, end));
    _y_base = widened_range(range);
    set_quietly(_ymin, _y_base.lo);
    set_quietly(_ymax, _y_base.hi);
}

void TimeFrequencyMagnitudeWindow::_nudge_y_range(int direction) {
    if (_auto_range->isChecked()) return;
    // An empty result means there is no step to take, and both boxes then stay as they are.
    const auto range = nudged_range({_ymin->value(), _ymax->value()}, _y_base, _gain.gain->value(), direction);
    if (!range) return;
    set_quietly(_ymin, range->lo);
    set_quietly(_ymax, range->hi);
    _on_value_box_changed();
}

void TimeFrequencyMagnitudeWindow::_on_value_box_changed() {
    if (_auto_range->isChecked()) return;
    _apply_manual_y_range();
    _replot_all();
}

void TimeFrequencyMagnitudeWindow::_apply_manual_y_range() {
    const double lo = _ymin->value();
    double hi = _ymax->value();
    // An empty or reversed range becomes one unit high: 5 and 3 give 5 to 6. The upper box is
    // corrected too, so it shows the limit in use.
    if (hi <= lo) {
        hi = lo + 1.0;
        set_quietly(_ymax, hi);
    }
    for (const ChannelPlots& row : _rows) set_padded_y_range(row.time, lo, hi);
}

}  // namespace tavrel
