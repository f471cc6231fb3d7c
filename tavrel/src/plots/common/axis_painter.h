#pragma once
// The painter of a plot's axes, with what the library reckons again at every frame kept.

class QCPAxis;

namespace tavrel {

/// Gives the axis a painter that draws as the library's does but measures the axis title once
/// while its text and font stay the same (the library measures it at every layout and every
/// draw) and keeps the key of its tick label cache while the label look stays the same.
void use_caching_axis_painter(QCPAxis* axis);

}  // namespace tavrel
