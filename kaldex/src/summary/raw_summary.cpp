/*
 * Prints a raw signal's sampling data, shape and extremes, taking the derived figures from the
 * record and the extremes from detail::extremes.
 */
#include <ostream>

#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "kaldex/summary.h"
#include "summary/extremes.h"

namespace kaldex {

void print_raw_signal_summary(const RawSignalFile& record, std::ostream& out) {
    out << "File      : " << path_text(record.path) << '\n';
    out << "  dtype   : " << record.dtype_name << '\n';
    out << "  samples : " << record.n_samples() << '\n';
    out << "  fs      : " << plain(record.fs) << " Hz\n";
    out << "  dt      : " << plain(record.dt()) << " s\n";
    out << "  T       : " << plain(record.T()) << " s\n";
    const Array& signal = record.signal;
    out << "  signal  : shape=" << shape_form(signal.shape()) << ", dtype=" << signal.dtype_name();
    if (is_numeric(signal.dtype()) && !signal.empty()) {
        // One nan turns both extremes into nan, and infinities count. So in a non-empty scan some
        // entry decides the result, and found goes unchecked.
        const auto e = detail::extremes(signal, detail::NanRule::Propagate, detail::InfRule::Include);
        out << ", min=" << e.min << ", max=" << e.max;
    }
    out << '\n';
}

}  // namespace kaldex
