#include "convert/hdf5_destination.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "hdf5/write_data.h"
#include "kaldex/errors.h"
#include "kaldex/hdf5.h"
#include "kaldex/paths.h"

namespace kaldex::convert {

namespace {

bool has_hdf5_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".h5" || ext == ".hdf5";
}

}  // namespace

OutputFile open_hdf5_output(const std::filesystem::path& source,
                                    const std::optional<std::filesystem::path>& output,
                                    const Hdf5Compression& compression, bool overwrite) {
    h5::check_compression(compression);
    std::filesystem::path target = output ? *output : default_hdf5_path(source);
    if (!has_hdf5_extension(target)) target.replace_extension(".h5");
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(target, ec))
        fail(ErrorKind::Exists, "Output already exists: " + path_text(target));
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) fail(ErrorKind::IO, "Unable to create folder " + path_text(target.parent_path()) + ": " + ec.message());
    }
    return OutputFile(target);
}

}  // namespace kaldex::convert
