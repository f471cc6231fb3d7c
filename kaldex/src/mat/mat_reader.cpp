// Placeholder until the MAT reader lands: it fails with a clear message.
#include "kaldex/errors.h"
#include "kaldex/mat.h"

namespace kaldex {

MatFile read_mat_file(const std::filesystem::path&, bool, const std::optional<std::string>&) {
    fail(ErrorKind::Unsupported, "The MAT reader is not available in this build.");
}

}  // namespace kaldex
