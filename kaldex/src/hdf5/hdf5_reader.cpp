// Placeholder until the HDF5 readers land: every entry point fails with a clear message.
#include "kaldex/errors.h"
#include "kaldex/hdf5.h"

namespace kaldex {

namespace {
[[noreturn]] void missing() { fail(ErrorKind::Unsupported, "The HDF5 reader is not available in this build."); }
}  // namespace

ParquetDataFile read_hdf5_file(const std::filesystem::path&, const ColumnList&, const std::optional<std::string>&,
                               bool) {
    missing();
}
Hdf5Contents read_hdf5_quantities(const std::filesystem::path&, const ColumnList&, bool,
                                  const std::optional<std::string>&, bool) {
    missing();
}

}  // namespace kaldex
