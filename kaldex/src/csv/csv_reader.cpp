// Placeholder until the CSV reader lands: it fails with a clear message.
#include "kaldex/csv.h"
#include "kaldex/errors.h"

namespace kaldex {

CsvDataFile read_csv_file(const std::filesystem::path&, HeaderOption, const std::string&, const ColumnList&,
                          const std::string&, const std::optional<std::string>&, bool) {
    fail(ErrorKind::Unsupported, "The CSV reader is not available in this build.");
}

}  // namespace kaldex
