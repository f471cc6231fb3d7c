// Placeholder printer until the reader of this kind lands: it prints the file line only.
#include <ostream>

#include "kaldex/paths.h"
#include "kaldex/summary.h"

namespace kaldex {

void print_csv_summary(const CsvDataFile& record, std::ostream& out, bool, std::optional<std::size_t>, std::size_t) {
    out << "File: " << path_text(record.path) << '\n';
}

}  // namespace kaldex
