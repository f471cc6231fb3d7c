// Reading files in the table layout: "/variables" holds one dataset per variable, named safely,
// with the original name, encodings and root facts in attributes.
#include <map>
#include <set>
#include <utility>

#include "common/matching_files.h"
#include "common/memory_guard.h"
#include "hdf5/attributes.h"
#include "hdf5/dataset_value.h"
#include "hdf5/handles.h"
#include "hdf5/iteration_order.h"
#include "hdf5/open_file.h"
#include "hdf5/read_data.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"

namespace kaldex {

namespace {

constexpr const char* MISSING_VARIABLES =
    "Unrecognized HDF5 layout: missing /variables group (expected a file written by write_parquet_to_hdf5 / "
    "parquet_to_hdf5).";
// Has to stay the same text as the "units" that write_variable stores, since restore_variable
// compares the two for equality.
constexpr const char* DATETIME_UNITS = "ns since 1970-01-01";

/// Variable name -> member name, in iteration order ("original_name", else the member name).
OrderedMap<std::string, std::string> map_members(hid_t variables) {
    // When two members carry the same "original_name", the later one in iteration order replaces
    // the earlier: members "a" and "b" both named "x" leave only "x" -> "b".
    OrderedMap<std::string, std::string> mapped;
    for (const std::string& member : h5::hard_link_members(variables)) {
        // Opened as a generic object because a member may also be a group. Its kind is checked
        // only in VariableReader::read, so an unwanted group does not stop the reading of other
        // columns.
        const h5::Object object(H5Oopen(variables, member.c_str(), H5P_DEFAULT),
                                "Unable to open '/variables/" + member + "'");
        mapped.insert_or_assign(h5::attribute_text(object.get(), "original_name").value_or(member), member);
    }
    return mapped;
}

h5::Group open_variables(hid_t file) {
    // The link is tested first, so the object's kind is only asked of a name that exists. A
    // "variables" that is something other than a group gets the same Format error as a missing
    // one.
    if (!h5::has_hard_link(file, "variables") || h5::object_kind(file, "variables") != H5I_GROUP)
        fail(ErrorKind::Format, MISSING_VARIABLES);
    return h5::Group(H5Gopen2(file, "variables", H5P_DEFAULT), "Unable to open group /variables");
}

/// The entries of the root dataset "variable_names" when it exists, else the mapped names.
std::vector<std::string> all_names(hid_t file, const OrderedMap<std::string, std::string>& mapped) {
    if (!h5::has_hard_link(file, "variable_names")) return mapped.keys();
    const h5::Dataset dataset = h5::open_dataset(file, "variable_names");
    const Array texts = h5::read_texts(dataset.get(), "variable_names");
    std::vector<std::string> names;
    names.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::string_view text;
        // An entry without a text becomes an empty name rather than being dropped, so the result
        // keeps one name per stored entry.
        names.emplace_back(texts.text_at(i, text) ? std::string(text) : std::string());
    }
    return names;
}

std::vector<std::string> selected_names(const std::vector<std::string>& all,
                                        const OrderedMap<std::string, std::string>& mapped, const ColumnList& columns) {
    // Only an absent list means every variable. A list that is present but empty passes the check
    // below and selects none.
    if (!columns) return all;
    std::vector<std::string> missing;
    for (const auto& name : *columns) {
        // Checked against the mapped datasets, not against all, so a dataset that "variable_names"
        // leaves out can still be requested. The missing names are gathered first so that one
        // error lists them together.
        if (!mapped.contains(name)) missing.push_back(name);
    }
    if (!missing.empty())
        fail(ErrorKind::Key,
             "Requested columns not in HDF5 file: " + list_form(missing) + ". Available: " + list_form(all));
    return *columns;
}

// Looks at the type stored in the file, so the caller can choose a decoder before any element is
// read.
bool stores_class(hid_t dataset, H5T_class_t cls) {
    const h5::Datatype type(H5Dget_type(dataset), "Unable to read a dataset type");
    return H5Tget_class(type.get()) == cls;
}

/// One variable's vector: date-times, texts or the data as stored.
Array restore_variable(hid_t dataset, const std::string& path, h5::ReadBudget& budget) {
    const std::string kind = h5::attribute_text(dataset, "kind").value_or("");
    const std::string units = h5::attribute_text(dataset, "units").value_or("");
    // The prefix test accepts "datetime64[ns]" as well as other units in the brackets. The units
    // text alone counts only on an integer dataset; a float dataset with the same units falls
    // through and is read as stored.
    if (kind.rfind("datetime64", 0) == 0 || (units == DATETIME_UNITS && stores_class(dataset, H5T_INTEGER)))
        return h5::read_datetimes(dataset, path, &budget);
    // A string dataset without a "kind" attribute is still read as texts, so the attribute is not
    // required for them.
    if (kind == "string" || stores_class(dataset, H5T_STRING)) {
        const Array texts = h5::read_texts(dataset, path, &budget);
        // A scalar text becomes a vector of one element, shape {} turning into {1}. Scalars of
        // other types keep their shape.
        return texts.ndim() == 0 ? texts.reshape(Shape{1}) : texts;
    }
    std::optional<Array> stored = h5::read_array(h5::DataSource::dataset(dataset, path, &budget));
    // A dataset with a null dataspace holds no data and gives a default Array instead of an error.
    return stored ? *stored : Array();
}

/// The variables of one read. A dataset that several members link to is read once and its
/// vector shared: a small file could otherwise make the read decode one large dataset again and
/// again. What all of them decode together is held to the file's budget.
class VariableReader {
  public:
    VariableReader(hid_t file, hid_t variables) : variables_(variables), budget_(file) {}

    Array read(const std::string& member) {
        const std::string path = "variables/" + member;
        if (h5::object_kind(variables_, member) != H5I_DATASET)
            fail(ErrorKind::WrongType, "Cannot read '/" + path + "' as a variable: it is a group, not a dataset");
        const h5::Dataset dataset = h5::open_dataset(variables_, member);
        H5O_info_t info{};
        h5::check(H5Oget_info2(dataset.get(), &info, H5O_INFO_BASIC), "Unable to inspect '/" + path + "'");
        // An address is unique only within one file, so the file number is part of the key. The
        // key comes from the object and not the link, which is how two member names of one dataset
        // meet in the same entry.
        const auto [known, added] = read_.try_emplace({info.fileno, info.addr});
        // Only a newly added key is decoded and charged to the budget; a repeat returns what the
        // first read left here.
        if (added) known->second = restore_variable(dataset.get(), path, budget_);
        return known->second;
    }

  private:
    // A borrowed id: the group must stay open as long as the reader is used. read_hdf5_file
    // declares the group before the reader, so the reader is destroyed first.
    hid_t variables_;
    h5::ReadBudget budget_;
    std::map<std::pair<unsigned long, haddr_t>, Array> read_;
};

/// Root facts copied into meta: texts decoded, numbers as plain numbers.
void copy_root_facts(hid_t file, ValueMap& meta) {
    static constexpr const char* FACTS[] = {"description", "source_path", "source_name",
                                            "n_samples",   "n_variables", "source_format"};
    const h5::Group root(H5Gopen2(file, "/", H5P_DEFAULT), "Unable to open the root group");
    for (const char* fact : FACTS) {
        // A fact the root lacks leaves meta untouched, so a value set earlier under that key
        // survives as the default.
        if (std::optional<Value> value = h5::find_attribute(root.get(), fact)) meta.insert_or_assign(fact, *value);
    }
}

// Needs record.variables and record.variable_names to be filled already, because the row count,
// column count and dtypes are taken from them.
ValueMap table_meta(hid_t file, const ParquetDataFile& record) {
    ValueMap meta;
    meta.insert_or_assign("n_rows", Value(record.n_samples()));
    meta.insert_or_assign("n_columns", Value(record.variable_names.size()));
    Struct dtypes;
    for (const auto& [name, vector] : record.variables) dtypes.insert_or_assign(name, Value(vector.dtype_name()));
    meta.insert_or_assign("dtypes", Value(std::move(dtypes)));
    meta.insert_or_assign("source_format", Value("hdf5"));
    // Comes last so that a "source_format" stored in the file replaces the "hdf5" set above. The
    // file's "n_samples" and "n_variables" go under their own keys and leave the computed "n_rows"
    // and "n_columns" alone.
    copy_root_facts(file, meta);
    return meta;
}

}  // namespace

// The handler at the end covers the whole body, and the locals are destroyed before it runs, so
// the HDF5 handles are released by then. The handler returns no value, so rethrow_read_failure has
// to leave by throwing.
ParquetDataFile read_hdf5_file(const std::filesystem::path& path, const ColumnList& columns,
                               const std::optional<std::string>& store_key, bool register_vectors) try {
    const h5::QuietErrors quiet;
    const h5::File file = h5::open_for_reading(path);
    const h5::Group variables = open_variables(file.get());
    const OrderedMap<std::string, std::string> mapped = map_members(variables.get());
    const std::vector<std::string> names = selected_names(all_names(file.get(), mapped), mapped, columns);

    ParquetDataFile record;
    record.path = path;
    VariableReader reader(file.get(), variables.get());
    for (const auto& name : names) {
        const std::string* member = mapped.find(name);
        // Requested columns were already checked by selected_names, so this is reached only when
        // names come from "variable_names" and one of them has no dataset.
        if (!member)
            fail(ErrorKind::Key, "Variable '" + name + "' of variable_names has no dataset in /variables. Available: " +
                                     list_form(mapped.keys()));
        // A name listed twice is decoded once, as the reader finds its dataset again by address;
        // the map holds one entry for it while variable_names keeps both.
        record.variables.insert_or_assign(name, reader.read(*member));
    }
    record.variable_names = names;
    record.meta = table_meta(file.get(), record);

    // Registration waits until every variable and the meta have been read, so a read that fails
    // registers nothing.
    if (register_vectors) {
        register_table(path, store_key, record.variables);
    }
    return record;
} catch (...) {
    detail::rethrow_read_failure(path);
}

std::vector<std::string> list_hdf5_variables(const std::filesystem::path& path) {
    const h5::QuietErrors quiet;
    const h5::File file = h5::open_for_reading(path);
    // The empty map is enough here: all_names uses its map only when "variable_names" is absent,
    // and that was just ruled out. With the root dataset present, /variables is not opened at all.
    if (h5::has_hard_link(file.get(), "variable_names")) return all_names(file.get(), {});
    const h5::Group variables = open_variables(file.get());
    return map_members(variables.get()).keys();
}

std::vector<ParquetDataFile> load_hdf5_files(const std::filesystem::path& source, const std::string& pattern,
                                             bool recursive, const ColumnList& columns, bool register_vectors) {
    check_path(source);
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a path that cannot be inspected counts as not a directory. It is then
    // taken as a single file, and the failure appears when that file is opened.
    if (!std::filesystem::is_directory(source, ec)) {
        files.push_back(source);
    } else {
        files = detail::matching_files(source, pattern, recursive);
        if (pattern == "*.h5") {
            // The default-style pattern also takes in "*.hdf5". The set drops duplicates and sorts
            // by path, so files of both extensions come out interleaved in one order.
            std::set<std::filesystem::path> all(files.begin(), files.end());
            for (auto& extra : detail::matching_files(source, "*.hdf5", recursive)) all.insert(std::move(extra));
            files.assign(all.begin(), all.end());
        }
    }
    if (files.empty()) fail(ErrorKind::NotFound, "No HDF5 files matching '" + pattern + "' under " + path_text(source));
    std::vector<ParquetDataFile> records;
    records.reserve(files.size());
    // The first file that fails ends the whole load. Files read before it have already been
    // registered when register_vectors is set.
    for (const auto& file : files) records.push_back(read_hdf5_file(file, columns, std::nullopt, register_vectors));
    return records;
}

}  // namespace kaldex
