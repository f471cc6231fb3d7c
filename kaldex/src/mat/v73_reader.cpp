/*
 * Loads a v7.3 file by going once over the root group's members: an internal group becomes a line
 * of text in the record's meta, and any other member is decoded into a variable.
 */
#include "mat/v73_reader.h"

#include "hdf5/attributes.h"
#include "hdf5/handles.h"
#include "hdf5/open_file.h"
#include "kaldex/format.h"
#include "mat/v73_decode.h"

namespace kaldex::mat {

MatFile load_v73(const std::filesystem::path& path) {
    // Declared first, so it is in force before the file is opened and until the handles below have
    // closed.
    const h5::QuietErrors quiet;
    const h5::File file = h5::open_for_reading(path);
    const h5::Group root(H5Gopen2(file.get(), "/", H5P_DEFAULT), "Unable to open the root group");
    MatFile record;
    record.path = path;
    record.format = "v7.3";
    record.meta.insert_or_assign("__v73__", Value(true));
    record.meta.insert_or_assign("__root_attrs__", Value(h5::read_attributes(root.get())));
    // One decoder serves all variables, so its cache also covers objects that several of them
    // share.
    V73Decoder decoder;
    for (const std::string& name : group_members(root.get())) {
        if (is_internal_group_name(name)) {
            const h5::Group internal(H5Gopen2(root.get(), name.c_str(), H5P_DEFAULT), "Unable to open '" + name + "'");
            record.meta.insert_or_assign(name,
                                         Value("internal group with keys=" + list_form(group_members(internal.get()))));
        } else {
            record.variables.insert_or_assign(name, decoder.member(root.get(), name, 0));
        }
    }
    return record;
}

}  // namespace kaldex::mat
