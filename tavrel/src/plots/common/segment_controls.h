#pragma once
// The toolbar sections both plot windows share: the motion of the segment (Sliding, Speed,
// Advance, Previous, Next and the sliding timer) and its vertical range (Auto range, Gain,
// value min, value max). Each drives the window's model and says when to redraw.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "plots/common/toolbar.h"
#include "plots/samples/channel_samples.h"
#include "plots/segment/sliding_segment.h"
#include "plots/segment/y_range.h"

class QDoubleSpinBox;
class QSpinBox;
class QTimer;
class QToolBar;
class QToolButton;

namespace tavrel {

struct AppConfig;
class TimeShiftViewBox;
struct ViewBoxDrag;

class SegmentMotionControls : public QObject {
    Q_OBJECT
  public:
    /// advance_tip: the Advance box's tool tip, which names N as each window does.
    SegmentMotionControls(SlidingSegment& segment, const AppConfig& config, const QString& advance_tip,
                          QObject* window);

    /// Sliding and Speed, a separator, Advance with Previous and Next.
    void add_to(QToolBar* bar);

    int advance_percent() const;
    long long hop() const { return _segment.hop(advance_percent()); }
    bool sliding() const;
    /// Switches sliding on or off, the button with it.
    void set_sliding(bool on);

    /// A left drag in a time plot moves the segment; a drag stops sliding. boxes: every view box
    /// of the window, for the hand cursors.
    void drag(ViewBoxDrag& event, TimeShiftViewBox& view_box, const std::vector<TimeShiftViewBox*>& boxes);

  signals:
    /// The segment moved: the window redraws.
    void moved();
    void advance_changed();

  private:
    void _apply_sliding(bool on);
    void _step_forward();
    void _step_backward();

    SlidingSegment& _segment;
    QTimer* _timer = nullptr;
    QToolButton* _sliding = nullptr;
    QSpinBox* _speed = nullptr;
    QSpinBox* _advance = nullptr;
    QToolButton* _prev = nullptr;
    QToolButton* _next = nullptr;
};

class YRangeControls : public QObject {
    Q_OBJECT
  public:
    /// auto_tip: the Auto range button's tool tip; shown: the extremes the segment now shows,
    /// which seed the manual limits.
    YRangeControls(const AppConfig& config, const QString& auto_tip, std::function<SampleRange()> shown,
                   QObject* window);

    /// Auto range, the Gain cluster, value min and value max.
    void add_to(QToolBar* bar);

    bool automatic() const { return _range.automatic(); }
    const YLimits& manual() const { return _range.manual(); }
    YRange::State state() const { return _range.state(); }
    /// Back to a saved state, without a redraw.
    void restore(const YRange::State& state);

  signals:
    /// Auto range was switched: the window redraws.
    void automatic_toggled();
    /// The manual limits changed: the window applies them.
    void manual_changed();

  private:
    void _on_auto_toggled(bool checked);
    void _on_box_changed();
    void _nudge(int direction);
    void _show_manual();
    void _set_manual_enabled(bool enabled);

    YRange _range;
    std::function<SampleRange()> _shown;
    QToolButton* _auto = nullptr;
    GainCluster _gain;
    QDoubleSpinBox* _ymin = nullptr;
    QDoubleSpinBox* _ymax = nullptr;
};

}  // namespace tavrel
