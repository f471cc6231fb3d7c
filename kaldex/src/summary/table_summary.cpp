// The summary of a table record (Parquet files and HDF5 files in the table layout).
#include <cmath>
#include <ostream>

#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "kaldex/summary.h"
#include "summary/extremes.h"

namespace kaldex {

namespace {

/// Integer and complex entries all count as finite; real vectors need one finite entry.
bool has_finite_entry(const Array& vector) {
    if (vector.empty()) return false;
    if (!is_floating(vector.dtype())) return true;
    for (std::size_t i = 0; i < vector.size(); ++i) {
        if (std::isfinite(vector.real_at(i))) return true;
    }
    return false;
}

/// ", min=…, max=…, nan=…" for numeric vectors with a finite entry (infinities may be extremes).
std::string statistics_suffix(const Array& vector) {
    if (!is_numeric(vector.dtype()) || !has_finite_entry(vector)) return "";
    const detail::Extremes e = detail::extremes(vector, detail::NanRule::Skip, detail::InfRule::Include);
    if (!e.found) return "";
    return ", min=" + e.min + ", max=" + e.max + ", nan=" + std::to_string(e.nan_count);
}

}  // namespace

void print_file_summary(const ParquetDataFile& record, std::ostream& out, bool include_stats,
                        std::optional<std::size_t> max_names) {
    out << "File: " << path_text(record.path) << '\n';
    out << "  samples   : " << record.n_samples() << '\n';
    out << "  variables : " << record.n_variables() << '\n';
    out << "  names     :" << '\n';
    const std::size_t total = record.variable_names.size();
    const std::size_t shown = max_names ? std::min(*max_names, total) : total;
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string& name = record.variable_names[i];
        out << "    - " << name;
        if (const Array* vector = record.variables.find(name)) {
            out << ": shape=" << shape_form(vector->shape()) << ", dtype=" << vector->dtype_name();
            if (include_stats) out << statistics_suffix(*vector);
        }
        out << '\n';
    }
    if (shown < total) out << "    ... (" << total - shown << " more)\n";
}

}  // namespace kaldex
