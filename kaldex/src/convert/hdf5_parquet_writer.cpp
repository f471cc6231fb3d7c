// Tables written in the HDF5 table layout.
#include "convert/hdf5_destination.h"
#include "hdf5/handles.h"
#include "hdf5/table_writer.h"
#include "hdf5/write_data.h"
#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/paths.h"

namespace kaldex {

// Writes one loaded Parquet table to its own HDF5 file and returns the path that the opened output
// reports, so callers need not work out the default location themselves.
std::filesystem::path write_parquet_to_hdf5(const ParquetDataFile& item,
                                            const std::optional<std::filesystem::path>& output,
                                            const Hdf5Compression& compression, bool overwrite) {
    // An empty map or an empty name list is enough to stop. The test comes before the output is
    // opened, so an item with nothing to write fails without touching the target.
    if (item.variables.empty() || item.variable_names.empty())
        fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(item.path));
    OutputFile out = convert::open_hdf5_output(item.path, output, compression, overwrite);
    convert::write_hdf5_file(out, [&](hid_t file, hid_t root) {
        convert::write_source_attributes(root, "Data vectors converted from Apache Parquet", "parquet", item.path);
        h5::write_attribute(root, "n_samples", static_cast<std::int64_t>(item.n_samples()));
        h5::write_attribute(root, "n_variables", static_cast<std::int64_t>(item.n_variables()));
        h5::write_table(file, item.variables, item.variable_names, compression);
    });
    return out.target();
}

}  // namespace kaldex
