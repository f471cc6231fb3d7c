// Tables written in the HDF5 table layout.
#include "convert/hdf5_destination.h"
#include "hdf5/handles.h"
#include "hdf5/table_writer.h"
#include "hdf5/write_data.h"
#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace {

void write_contents(hid_t file, const ParquetDataFile& item, const Hdf5Compression& compression) {
    const h5::Group root(H5Gopen2(file, "/", H5P_DEFAULT), "Unable to open the root group");
    h5::write_attribute(root.get(), "description", "Data vectors converted from Apache Parquet");
    h5::write_attribute(root.get(), "source_format", "parquet");
    h5::write_attribute(root.get(), "source_path", path_text(item.path));
    h5::write_attribute(root.get(), "source_name", item.path.filename().string());
    h5::write_attribute(root.get(), "n_samples", static_cast<std::int64_t>(item.n_samples()));
    h5::write_attribute(root.get(), "n_variables", static_cast<std::int64_t>(item.n_variables()));
    h5::write_table(file, item.variables, item.variable_names, compression);
}

}  // namespace

std::filesystem::path write_parquet_to_hdf5(const ParquetDataFile& item, const std::optional<std::filesystem::path>& output,
                                            const Hdf5Compression& compression, bool overwrite) {
    if (item.variables.empty() || item.variable_names.empty())
        fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(item.path));
    OutputFile out = convert::open_hdf5_output(item.path, output, compression, overwrite);
    const h5::QuietErrors quiet;
    h5::File file = h5::create_file(out);
    write_contents(file.get(), item, compression);
    h5::close_file(std::move(file), out);
    out.commit();
    return out.target();
}

}  // namespace kaldex
