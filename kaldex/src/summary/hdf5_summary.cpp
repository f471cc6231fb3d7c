// Placeholder printer until the reader of this kind lands: it prints the file line only.
#include <ostream>

#include "kaldex/paths.h"
#include "kaldex/summary.h"

namespace kaldex {

void print_hdf5_quantities(const Hdf5Contents& record, std::ostream& out, std::optional<std::size_t>, bool) {
    out << "HDF5 file : " << path_text(record.path) << '\n';
}

}  // namespace kaldex
