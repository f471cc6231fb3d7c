// Placeholder printer until the reader of this kind lands: it prints the file line only.
#include <ostream>

#include "kaldex/paths.h"
#include "kaldex/summary.h"

namespace kaldex {

void print_mat_summary(const MatFile& record, std::ostream& out, bool, std::size_t) {
    out << "File   : " << path_text(record.path) << '\n';
}

}  // namespace kaldex
