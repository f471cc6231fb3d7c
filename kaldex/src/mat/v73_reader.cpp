#include "mat/v73_reader.h"

#include "kaldex/errors.h"

namespace kaldex::mat {

MatFile load_v73(const std::filesystem::path&) {
    fail(ErrorKind::Unsupported, "MAT v7.3 files are not available in this build.");
}

}  // namespace kaldex::mat
