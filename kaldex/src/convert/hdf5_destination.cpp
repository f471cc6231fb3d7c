/*
 * Settles where an HDF5 conversion writes and runs the write itself. open_hdf5_output checks the
 * settings and the target and returns an OutputFile; write_hdf5_file creates the HDF5 file in it,
 * lets a callback fill it, then closes and commits. write_source_attributes takes a root handle
 * like the one the callback receives.
 */
#include "convert/hdf5_destination.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "hdf5/handles.h"
#include "hdf5/write_data.h"
#include "kaldex/errors.h"
#include "kaldex/hdf5.h"
#include "kaldex/paths.h"

namespace kaldex::convert {

namespace {

bool has_hdf5_extension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".h5" || ext == ".hdf5";
}

}  // namespace

OutputFile open_hdf5_output(const std::filesystem::path& source, const std::optional<std::filesystem::path>& output,
                            const Hdf5Compression& compression, bool overwrite) {
    // Comes first, so bad settings fail before a folder is created.
    h5::check_compression(compression);
    std::filesystem::path target = output ? *output : default_hdf5_path(source);
    // Applied before the existence test, so that the test sees the final name: "run.dat" and "run"
    // both become "run.h5", while "run.HDF5" stays.
    if (!has_hdf5_extension(target)) target.replace_extension(".h5");
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(target, ec))
        fail(ErrorKind::Exists, "Output already exists: " + path_text(target));
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        // Tests ec and not the return value, which is also false when the folder already exists.
        if (ec) fail(ErrorKind::IO, "Unable to create folder " + path_text(target.parent_path()) + ": " + ec.message());
    }
    return OutputFile(target);
}

std::filesystem::path single_file_output(const std::filesystem::path& source,
                                         const std::filesystem::path& destination) {
    // An HDF5 extension in either case marks the destination as the file itself; anything else is
    // taken as a folder.
    if (has_hdf5_extension(destination)) return destination;
    return destination / (file_stem(source) + ".h5");
}

void write_source_attributes(hid_t root, const std::string& description, const std::string& format,
                             const std::filesystem::path& source) {
    h5::write_attribute(root, "description", description);
    h5::write_attribute(root, "source_format", format);
    h5::write_attribute(root, "source_path", path_text(source));
    h5::write_attribute(root, "source_name", source.filename().string());
}

void write_hdf5_file(OutputFile& out, const std::function<void(hid_t file, hid_t root)>& write) {
    const h5::QuietErrors quiet;
    h5::File file = h5::create_file(out);
    {
        // The inner scope closes the root group before close_file runs; by default HDF5 keeps a
        // file open while objects in it are.
        const h5::Group root(H5Gopen2(file.get(), "/", H5P_DEFAULT), "Unable to open the root group");
        write(file.get(), root.get());
    }
    h5::close_file(std::move(file), out);
    // Reached only when writing and closing did not throw, so a failed callback leaves the output
    // uncommitted.
    out.commit();
}

}  // namespace kaldex::convert
