/*
 * Checks inputs and prepares output paths for the conversions. Failed checks end in fail with the
 * path in the message, and the planning functions only compute paths without touching the disk.
 * Queries use error_code overloads, so a file system error counts as not found instead of
 * throwing.
 */
#include "convert/mat_outputs.h"

#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex::convert {

namespace fs = std::filesystem;

void refuse_existing(const fs::path& target, const MatWriting& writing) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing output.
    if (!writing.overwrite && fs::exists(fs::symlink_status(target, ec)))
        fail(ErrorKind::Exists, "Output already exists: " + path_text(target));
}

fs::path beside(const fs::path& source) {
    return fs::path(source).replace_extension(".mat");
}

void require_file(const fs::path& path, const std::string& message) {
    check_path(path);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) fail(ErrorKind::NotFound, message + path_text(path));
}

void require_folder(const fs::path& path, const std::string& argument) {
    check_path(path);
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        fail(ErrorKind::InvalidValue, argument + " must be a directory: " + path_text(path));
}

void make_folder(const fs::path& folder) {
    // A bare name such as "out.mat" has an empty parent path, which means the current folder and
    // needs no creation.
    if (folder.empty()) return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) fail(ErrorKind::IO, "Unable to create folder " + path_text(folder) + ": " + ec.message());
}

fs::path planned_output(const fs::path& input, const fs::path& folder) {
    return folder / (file_stem(input) + ".mat");
}

std::vector<fs::path> planned_outputs(const std::vector<fs::path>& inputs, const fs::path& folder) {
    std::vector<fs::path> outputs;
    outputs.reserve(inputs.size());
    for (const auto& input : inputs) outputs.push_back(planned_output(input, folder));
    return outputs;
}

}  // namespace kaldex::convert
