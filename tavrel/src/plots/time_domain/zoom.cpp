// Zoom of the time-domain window: arm, drag out a span, and restore the view from before.
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>

#include <qcustomplot.h>

#include "plots/common/plot_common.h"
#include "plots/common/tool_tips.h"
#include "plots/samples/rounding.h"
#include "plots/segment/limits.h"
#include "plots/time_domain/plot_window.h"
#include "plots/time_domain/tool_tips.h"

namespace tavrel {
namespace {

const QColor ZOOM_FILL(26, 163, 196, 70);
const QColor ZOOM_EDGE(0x48, 0xc7, 0xe0);
constexpr double ZOOM_EDGE_WIDTH = 1.5;

// A highlight across the full height of the plot, from x lo to x hi.
QCPItemRect* add_zoom_region(QCustomPlot* plot, double x) {
    auto* region = new QCPItemRect(plot);
    // Looks the layer up by name and does not create it, so the plot must already have a layer
    // called "zoom".
    region->setLayer("zoom");
    region->setSelectable(false);
    region->setBrush(ZOOM_FILL);
    region->setPen(QPen(ZOOM_EDGE, ZOOM_EDGE_WIDTH));
    // Both corners follow the x axis in data units, but take y as a fraction of the axis rect, 0
    // at the top and 1 at the bottom. The highlight therefore spans the full height whatever the y
    // range is.
    for (QCPItemPosition* corner : {region->topLeft, region->bottomRight}) {
        corner->setTypeX(QCPItemPosition::ptPlotCoords);
        corner->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    region->topLeft->setCoords(x, 0.0);
    region->bottomRight->setCoords(x, 1.0);
    return region;
}

void set_zoom_region(QCPItemRect& region, double lo, double hi) {
    region.topLeft->setCoords(lo, 0.0);
    region.bottomRight->setCoords(hi, 1.0);
}

}  // namespace

// Handles arming, cancelling and restoring. Unchecking restores the saved view if _zoom_restore is
// set; otherwise it cancels the selection and resumes the sliding that arming had paused.
void TimeDomainPlotWindow::_on_zoom_toggled(bool checked) {
    if (checked) {
        if (_zoom_restore) return;  // a zoomed view is in force: the button is its restore switch
        _zoom_armed = true;
        // The window must hold still during the selection, since the drag is mapped through the
        // current view. The earlier motion is remembered for cancelling and for the snapshot.
        _zoom_pause_sliding = _motion->sliding();
        if (_zoom_pause_sliding) _motion->set_sliding(false);
        _set_zoom_cursors(true);
        _zoom_btn->setToolTip(ZOOM_ARMED_TOOL_TIP);
        statusBar()->showMessage("Zoom: drag left to right on the plot to select a time window");
        return;
    }
    _zoom_armed = false;
    _clear_zoom_regions();
    _set_zoom_cursors(false);
    // A restore brings back the sliding state from its snapshot, so the paused flag matters just
    // for a cancelled selection.
    if (_zoom_restore)
        _restore_zoom_view();
    else if (_zoom_pause_sliding)
        _motion->set_sliding(true);
    _zoom_pause_sliding = false;
    _zoom_btn->setToolTip(ZOOM_TOOL_TIP);
    _apply_window();
}

void TimeDomainPlotWindow::_set_zoom_cursors(bool selecting) {
    for (TimeShiftViewBox* view_box : _view_boxes)
        view_box->set_cursor(selecting ? Qt::CrossCursor : Qt::OpenHandCursor);
}

void TimeDomainPlotWindow::_clear_zoom_regions() {
    // A region belongs to its plot and is destroyed with it. The QPointer then reads null, so a
    // rebuilt plot area leaves no dangling pointer here.
    for (const QPointer<QCPItemRect>& region : _zoom_regions) {
        QCPItemRect* item = region.data();
        if (item && item->parentPlot()) item->parentPlot()->removeItem(item);
    }
    _zoom_regions.clear();
}

// One drag arrives as a series of events: the first creates a region of zero width in all plots,
// later ones stretch it, and the last one removes it and commits the span.
void TimeDomainPlotWindow::_drag_zoom_select(ViewBoxDrag& event, TimeShiftViewBox& view_box) {
    event.accept();
    const double x = view_box.map_to_axis(event.pos).x();
    if (event.is_start) {
        // Starts at the point where the button went down, because the pointer has already moved
        // away from it by the time a drag is reported.
        _zoom_x0 = view_box.map_to_axis(event.button_down_pos).x();
        _clear_zoom_regions();
        for (QCustomPlot* plot : _plots) _zoom_regions.emplace_back(add_zoom_region(plot, _zoom_x0));
        _frame_replot.request();
        return;
    }
    const double lo = std::min(_zoom_x0, x);
    const double hi = std::max(_zoom_x0, x);
    for (const QPointer<QCPItemRect>& region : _zoom_regions)
        if (QCPItemRect* item = region.data()) set_zoom_region(*item, lo, hi);
    _frame_replot.request();
    if (!event.is_finish) return;
    _clear_zoom_regions();
    _commit_zoom(lo, hi);
}

// Maps the x span linearly onto the samples start to start + n - 1, whether the axis shows seconds
// or samples. With start 100, n 101 and limits 1.0 to 2.0, x = 1.25 gives 100 + 0.25 * 100 = 125.
long long TimeDomainPlotWindow::_x_value_to_sample(double x) const {
    const long long n = _window_length();
    const XLimits limits = _x_limits(n);
    const long long last = std::min(static_cast<long long>(_max_len) - 1, _segment.start() + n - 1);
    // Avoids a division by zero when the axis has no width.
    if (limits.right == limits.left) return _segment.start();
    const double sample = static_cast<double>(_segment.start()) +
                          (x - limits.left) / (limits.right - limits.left) * static_cast<double>(n - 1);
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined.
    return std::clamp(round_half_even(sample), _segment.start(), std::max(_segment.start(), last));
}

void TimeDomainPlotWindow::_commit_zoom(double x0, double x1) {
    long long start = _x_value_to_sample(std::min(x0, x1));
    long long end = _x_value_to_sample(std::max(x0, x1));
    if (end < start) std::swap(start, end);
    // Both ends in the same sample make no window. Returning here leaves the zoom armed and takes
    // no snapshot, so the user can simply drag again.
    if (end - start < 1) {
        statusBar()->showMessage("Zoom: drag a wider time window (at least 2 samples)");
        return;
    }
    // A further zoom keeps the first snapshot, so restoring leads back to the view before any
    // zoom.
    if (!_zoom_restore) _zoom_restore = _snapshot_view();
    _zoom_armed = false;
    _set_zoom_cursors(false);
    // Both ends are included: samples 100 to 125 make a length of 26. The redraw waits until the
    // start has moved too.
    _set_committed_n(std::max(MIN_WINDOW_LENGTH, end - start + 1), false);
    _segment.move_to(start);
    _zoom_btn->setToolTip(ZOOM_RESTORE_TOOL_TIP);
    _apply_window();
}

// Saves the paused flag instead of asking _motion, because arming has already stopped the sliding
// and its current state would read as off.
ZoomSnapshot TimeDomainPlotWindow::_snapshot_view() const {
    return ZoomSnapshot{_segment.start(), _segment.n(), _y_range->state(), _zoom_pause_sliding};
}

void TimeDomainPlotWindow::_restore_zoom_view() {
    // Copied first, since the reset destroys the stored value. The caller redraws afterwards, and
    // with the snapshot gone the status line no longer reports a zoom.
    const ZoomSnapshot snapshot = *_zoom_restore;
    _zoom_restore.reset();
    _set_committed_n(std::max(MIN_WINDOW_LENGTH, snapshot.n), false);
    _segment.move_to(snapshot.start);
    _y_range->restore(snapshot.y_range);
    _motion->set_sliding(snapshot.sliding);
}

}  // namespace tavrel
