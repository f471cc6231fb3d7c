// Placeholder until the Parquet codec lands: every entry point fails with a clear message.
#include "kaldex/errors.h"
#include "kaldex/parquet.h"

namespace kaldex {

namespace {
[[noreturn]] void missing() { fail(ErrorKind::Unsupported, "The Parquet reader is not available in this build."); }
}  // namespace

ParquetDataFile read_parquet_file(const std::filesystem::path&, const ColumnList&, const std::optional<std::string>&,
                                  bool) {
    missing();
}
std::vector<std::string> list_parquet_variables(const std::filesystem::path&) { missing(); }
std::vector<ParquetDataFile> load_parquet_files(const std::filesystem::path&, const std::string&, bool,
                                                const ColumnList&, bool) {
    missing();
}

}  // namespace kaldex
