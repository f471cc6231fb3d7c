// The HDF5 files of a folder merged into one HDF5 file: one stacked table, or a group per file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <system_error>

#include "common/matching_files.h"
#include "convert/hdf5_destination.h"
#include "convert/hdf5_mat_variables.h"
#include "convert/mat_outputs.h"
#include "convert/mat_table.h"
#include "hdf5/handles.h"
#include "hdf5/open_file.h"
#include "hdf5/table_writer.h"
#include "hdf5/write_data.h"
#include "kaldex/convert_hdf5.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

// Merges many HDF5 or MAT sources into one HDF5 file in one of two layouts. The directory
// functions find the sources, settle the output path and call the matching write function, which
// checks the layout and opens the output before branching. In the table layout the sources become
// ParquetDataFile tables in memory, stack_column joins them column by column, and
// write_table_merge writes the result. In the nested layout write_nested_merge makes a group per
// source and calls back to fill it, by copying HDF5 objects or by writing MAT variables. Both
// layouts write through write_hdf5_file, which commits at the end.
std::string checked_layout(const std::string& layout) {
    std::string text = layout;
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    // The reverse search stops at the last character that is not blank, and base() points just
    // behind it, so the trailing blanks go. The text " Nested " ends up as "nested".
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text != "table" && text != "nested")
        fail(ErrorKind::InvalidValue, "layout must be 'table' or 'nested', got '" + layout + "'");
    return text;
}

std::string folder_name(const fs::path& folder) {
    // A path that ends in a separator has no filename after normalizing, so its parent supplies
    // the name: both "/data/run1" and "/data/run1/" give "run1", and "." gives the name of the
    // current folder.
    const fs::path normal = fs::absolute(folder).lexically_normal();
    return (normal.has_filename() ? normal : normal.parent_path()).filename().string();
}

fs::path merge_output(const fs::path& destination, const fs::path& source_directory, const std::string& suffix) {
    std::string ext = destination.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".h5" || ext == ".hdf5") return destination;
    // A destination without an HDF5 extension is taken as a folder. For the source folder "run1"
    // and the suffix "mat" the file in it is "all_files_run1_mat.h5".
    return destination / ("all_files_" + folder_name(source_directory) + "_" + suffix + ".h5");
}

// ---- the stacked table ----------------------------------------------------------------------

Array text_column(const std::string& text, std::size_t rows) {
    return Array::from_values(std::vector<Value>(rows, Value(text)));
}

/// The name a source column takes when the source already has one of that name.
std::string free_name(const ParquetDataFile& table, const std::string& name) {
    return table.variables.contains(name) ? "_merge_" + name : name;
}

/// The table with "source_name" and "source_path" (or "_merge_..." when taken) in front.
ParquetDataFile with_source_columns(ParquetDataFile read, const fs::path& path) {
    // Builds a new table instead of extending the old one, because the order of columns lives in
    // variable_names and the new columns go in front. The map and the name list have to be filled
    // together, since later steps look up each listed name in the map.
    ParquetDataFile table;
    table.path = read.path;
    const std::size_t rows = read.n_samples();
    const std::string name_column = free_name(read, "source_name"), path_column = free_name(read, "source_path");
    table.variables.insert_or_assign(name_column, text_column(path.filename().string(), rows));
    table.variables.insert_or_assign(path_column, text_column(path_text(path), rows));
    table.variable_names = {name_column, path_column};
    for (const auto& name : read.variable_names) {
        table.variables.insert_or_assign(name, read.variables.at(name));
        table.variable_names.push_back(name);
    }
    return table;
}

// Loads one source and brings it into the shape that stacking needs: one-dimensional columns of
// equal length. stack_column walks rows up to n_samples for generic columns, so unequal lengths
// have to be refused here.
ParquetDataFile hdf5_source_table(const fs::path& path, const Hdf5Merging& merging) {
    convert::require_file(path, "HDF5 file not found: ");
    ParquetDataFile read = read_hdf5_file(path, merging.columns, std::nullopt, false);
    if (read.variable_names.empty()) fail(ErrorKind::InvalidValue, "No variables to write from " + path_text(path));
    std::set<std::size_t> lengths;
    // Lengths are counted in elements, not along the first axis, because the columns are flattened
    // below. A 2 by 3 variable counts as 6 and fits beside a plain column of 6 values.
    for (const auto& name : read.variable_names) lengths.insert(read.variables.at(name).size());
    if (lengths.size() > 1) {
        std::string text = "{";
        // The text holds just the opening brace before the first entry, so a size above 1 means a
        // separator is due: "{'a': 3, 'b': 4".
        for (const auto& name : read.variable_names)
            text += (text.size() > 1 ? ", '" : "'") + name + "': " + std::to_string(read.variables.at(name).size());
        fail(ErrorKind::InvalidValue, "Variables have unequal lengths in " + path_text(path) + ": " + text +
                                          "}. Parquet requires equal-length columns.");
    }
    for (const auto& name : read.variable_names) {
        Array& variable = read.variables.at(name);
        // A zero-dimensional variable becomes a column with one row.
        if (variable.ndim() != 1) variable = variable.reshape({variable.size()});  // columns are flattened
    }
    return merging.add_source_columns ? with_source_columns(std::move(read), path) : read;
}

/// A MAT file as a table; a single array column becomes "signal", its former name the column
/// "signal_variable" in front, so files whose one waveform has different names stack.
ParquetDataFile mat_source_table(const MatFile& file, const Hdf5Merging& merging) {
    convert::MatTable mapped = convert::mat_to_table(file);
    ParquetDataFile& table = mapped.table;
    // The renaming needs exactly one array column. With several, none stands out as the signal and
    // the table keeps its names; with none, there is nothing to rename.
    if (mapped.array_columns.size() == 1) {
        const std::string former = mapped.array_columns.front();
        ParquetDataFile renamed;
        renamed.path = table.path;
        if (!table.variables.contains("signal_variable")) {
            // The former name is repeated on each row, so after stacking a row still tells which
            // variable its signal came from.
            renamed.variables.insert_or_assign("signal_variable", text_column(former, table.n_samples()));
            renamed.variable_names.push_back("signal_variable");
        }
        for (const auto& name : table.variable_names) {
            const std::string now = name == former ? "signal" : name;
            if (renamed.variables.contains(now)) continue;
            renamed.variables.insert_or_assign(now, table.variables.at(name));
            renamed.variable_names.push_back(now);
        }
        table = std::move(renamed);
    }
    // The source columns are added after the renaming, so they stand in front of "signal_variable"
    // in the final order.
    return merging.add_source_columns ? with_source_columns(std::move(table), file.path) : table;
}

/// One combined column: the sources' pieces in order, a source without the column giving
/// missing entries. One shared fixed type without gaps stays; numbers with gaps or of mixed
/// types become 64-bit reals (not-a-number in the gaps); anything else generic values.
Array stack_column(const std::string& name, const std::vector<ParquetDataFile>& tables) {
    // The first loop only gathers facts about the pieces: shared is the type of the first one
    // found, and the flags start true and are cleared by a piece that breaks them. The branches
    // after it go from the strictest form to the most general, so their order matters.
    std::optional<DType> shared;
    bool gaps = false, same = true, numeric = true, datetimes = true;
    for (const auto& table : tables) {
        const Array* piece = table.variables.find(name);
        if (!piece) {
            gaps = gaps || table.n_samples() > 0;
            continue;
        }
        if (shared && *shared != piece->dtype()) same = false;
        shared = shared.value_or(piece->dtype());
        numeric = numeric && !is_generic(piece->dtype()) && piece->dtype() != DType::DateTime &&
                  piece->dtype() != DType::TimeDelta;
        datetimes = datetimes && piece->dtype() == DType::DateTime;
    }
    // One fixed type throughout lets the pieces be joined as raw bytes, without a conversion that
    // could lose precision, such as large 64-bit integers passing through doubles.
    if (same && !gaps && shared && !is_generic(*shared)) {
        std::vector<char> bytes;
        const std::size_t size = item_size(*shared);
        for (const auto& table : tables) {
            const Array& piece = table.variables.at(name);
            if (piece.empty()) continue;
            // The offset counts elements, so it is scaled by the item size to reach the first byte
            // of this piece within its store.
            const char* start = static_cast<const char*>(piece.store()->data()) + piece.offset() * size;
            bytes.insert(bytes.end(), start, start + piece.size() * size);
        }
        // The element type is known only at run time, so the visit supplies it as a tag and the
        // bytes are copied into a vector of that storage type. With 24 bytes and an item size of 8
        // the vector holds 3 values.
        return visit_fixed_dtype(*shared, [&](auto tag) {
            using T = storage_t<decltype(tag)::value>;
            std::vector<T> values(bytes.size() / size);
            std::memcpy(values.data(), bytes.data(), bytes.size());
            return Array::from_vector(decltype(tag)::value, std::move(values));
        });
    }
    // The flag datetimes also stays true when no piece was seen, hence the test of shared. This
    // branch has to come before the generic one, or date-times with gaps would lose their type.
    if (datetimes && shared) {  // empty date-times (not-a-time) in the gaps
        std::vector<std::int64_t> ns;
        for (const auto& table : tables) {
            const Array* piece = table.variables.find(name);
            if (!piece)
                ns.insert(ns.end(), table.n_samples(), NOT_A_TIME);
            else
                for (std::size_t k = 0; k < piece->size(); ++k) ns.push_back(piece->at(k).as_datetime().ns);
        }
        return Array::datetimes(std::move(ns));
    }
    // Integers 1, 2 from one source and a real 0.5 from the next give 1.0, 2.0, 0.5. If the second
    // source has two rows but lacks the column, the result is 1.0, 2.0 and two not-a-numbers.
    if (numeric) {
        std::vector<double> values;
        for (const auto& table : tables) {
            const Array* piece = table.variables.find(name);
            if (!piece)
                values.insert(values.end(), table.n_samples(), std::nan(""));
            else
                for (double v : piece->to_float64()) values.push_back(v);
        }
        return Array::from_doubles(std::move(values));
    }
    // Reached when text or other generic values are involved, or when date-times or time
    // differences meet another type. Elements are taken one by one, with an empty Value for each
    // row of a source that lacks the column.
    std::vector<Value> values;
    for (const auto& table : tables) {
        const Array* piece = table.variables.find(name);
        for (std::size_t k = 0; k < table.n_samples(); ++k) values.push_back(piece ? piece->at(k) : Value());
    }
    return Array::from_values(std::move(values));
}

// Takes the union of the column names in the order they first appear: sources with columns a, b
// and b, c give a, b, c. A linear search is used because a sorted set would lose that order.
ParquetDataFile stacked_table(const std::vector<ParquetDataFile>& tables, const fs::path& output) {
    ParquetDataFile stacked;
    stacked.path = output;
    for (const auto& table : tables)
        for (const auto& name : table.variable_names)
            if (std::find(stacked.variable_names.begin(), stacked.variable_names.end(), name) ==
                stacked.variable_names.end())
                stacked.variable_names.push_back(name);
    for (const auto& name : stacked.variable_names)
        stacked.variables.insert_or_assign(name, stack_column(name, tables));
    return stacked;
}

// The folder is recorded only when the caller supplies one; a merge from a plain list of paths may
// have none.
void write_merge_facts(hid_t root, std::size_t n_files, const std::optional<fs::path>& source_directory) {
    h5::write_attribute(root, "n_files", static_cast<std::int64_t>(n_files));
    if (source_directory) h5::write_attribute(root, "source_directory", path_text(*source_directory));
}

// The texts that differ between the HDF5 and the MAT merge, so that both can share the writing
// functions.
struct MergeKind {
    const char* table_description;
    const char* nested_description;
    const char* format;
};
constexpr MergeKind HDF5_MERGE{"Multiple HDF5 (.h5) tables combined into one HDF5 file",
                               "Multiple HDF5 (.h5) files nested into one HDF5 file", "hdf5"};
constexpr MergeKind MAT_MERGE{"Multiple MATLAB .mat files combined into one HDF5 table",
                              "Multiple MATLAB .mat files nested into one HDF5 file", "mat"};

/// The stacked table and the merge's facts in one temporary file, renamed once complete (not
/// rewritten after the table, so a failure leaves no partial output).
fs::path write_table_merge(std::vector<ParquetDataFile> tables, const std::vector<std::string>& file_names,
                           OutputFile& out, const std::optional<fs::path>& source_directory, const Hdf5Writing& writing,
                           const MergeKind& kind) {
    const ParquetDataFile stacked = stacked_table(tables, out.target());
    // The stacked columns were built as new arrays, so the source tables can be released before
    // writing starts; otherwise both copies would stay in memory during the write.
    tables.clear();
    convert::write_hdf5_file(out, [&](hid_t file, hid_t root) {
        // A merge has no single source, so the output's own path is passed as the source path.
        convert::write_source_attributes(root, kind.table_description, kind.format, out.target());
        h5::write_attribute(root, "n_samples", static_cast<std::int64_t>(stacked.n_samples()));
        h5::write_attribute(root, "n_variables", static_cast<std::int64_t>(stacked.n_variables()));
        write_merge_facts(root, file_names.size(), source_directory);
        h5::write_table(file, stacked.variables, stacked.variable_names, writing.compression);
        h5::write_texts(file, "file_names", file_names, Hdf5Compression::none());
    });
    return out.target();
}

// ---- the nested layout ----------------------------------------------------------------------

/// Group names: the safe stem, the k-th repeat of it "_k".
class GroupNames {
  public:
    std::string take(const fs::path& path) {
        const std::string safe = _safe_h5_name(file_stem(path));
        // The counter is raised before it is read, so the first use of a stem gives 1 and keeps
        // the bare name: "run" twice gives "run" and "run_2".
        const std::size_t k = ++uses_[safe];
        return k == 1 ? safe : safe + "_" + std::to_string(k);
    }

  private:
    std::map<std::string, std::size_t> uses_;
};

/// What an iteration callback failed with; it stops the iteration (no exception may cross
/// libhdf5's C frames) and is raised once the iteration has returned.
struct Visit {
    // The group that receives the copies. It stays invalid in the storage check, which copies
    // nothing.
    hid_t target = H5I_INVALID_HID;
    // Counts the top-level members copied, which nest_file records as "n_top_items".
    std::size_t copied = 0;
    std::exception_ptr error;
};

// Runs the body of a callback and turns its outcome into what libhdf5 expects: 0 goes on to the
// next item, a negative value stops the iteration with failure. The exception is parked in the
// Visit, so data must point to one.
template <class F>
herr_t guarded(void* data, F&& body) {
    try {
        body(*static_cast<Visit*>(data));
        return 0;
    } catch (...) {
        static_cast<Visit*>(data)->error = std::current_exception();
        return -1;
    }
}

void iterated(herr_t status, const Visit& visit, const std::string& context) {
    // The parked exception comes first, because it names the object that failed, while the status
    // check could only report that the iteration stopped. The check still matters for failures
    // inside libhdf5 itself, where no exception was parked.
    if (visit.error) std::rethrow_exception(visit.error);
    h5::check(status, context);
}

constexpr hsize_t MAX_ATTRIBUTE_BYTES = 64 * 1024 * 1024;  // far beyond a real attribute

/// Copies one attribute as it is stored; one that cannot be read or written (or a hostile size)
/// is skipped, so a bad attribute never stops the merge.
herr_t copy_attribute(hid_t source, const char* name, const H5A_info_t*, void* target) {
    try {
        const h5::Attribute attribute(H5Aopen(source, name, H5P_DEFAULT), "");
        const h5::Datatype type(H5Aget_type(attribute.get()), "");
        const h5::Dataspace space(H5Aget_space(attribute.get()), "");
        const hssize_t points = H5Sget_simple_extent_npoints(space.get());
        const std::size_t size = H5Tget_size(type.get());
        // Dividing the limit instead of multiplying points by size avoids an overflow that could
        // slip past the test. For 8-byte elements the limit is 8388608 points.
        if (points < 0 || size == 0 || static_cast<hsize_t>(points) > MAX_ATTRIBUTE_BYTES / size) return 0;
        // An attribute without elements still gets one byte, so the buffer pointer handed to
        // libhdf5 is valid.
        std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(points) * size, 1));
        if (H5Aread(attribute.get(), type.get(), buffer.data()) < 0) return 0;
        // Created only after a successful read, since before that the buffer holds no
        // variable-length data to release. Locals are destroyed in reverse order, so it goes
        // before the buffer, space and type it works on, also when creating the copy fails.
        const h5::VlenReclaim reclaim(type.get(), space.get(), buffer.data());
        const h5::Attribute copy(
            H5Acreate2(*static_cast<hid_t*>(target), name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), "");
        H5Awrite(copy.get(), type.get(), buffer.data());
    } catch (const Error&) {}
    // A failure skipped here leaves entries on the HDF5 error stack, so they are cleared before
    // the iteration goes on.
    H5Eclear2(H5E_DEFAULT);
    return 0;
}

herr_t copy_member(hid_t source, const char* name, const H5L_info_t*, void* data) {
    return guarded(data, [&](Visit& visit) {
        // H5Ocopy takes a group with everything below it, which is why the caller iterates over
        // the top level only.
        h5::check(H5Ocopy(source, name, visit.target, name, H5P_DEFAULT, H5P_DEFAULT),
                  std::string("Unable to copy '") + name + "'");
        // Counted after the check, so a failed copy is not included.
        ++visit.copied;
    });
}

/// Fails for a dataset whose data lie in other files: a copy would read them.
herr_t refuse_foreign(hid_t root, const char* name, const H5O_info_t* info, void* data) {
    return guarded(data, [&](Visit&) {
        // Groups and named types hold no raw data of their own, so only datasets are examined.
        if (info->type != H5O_TYPE_DATASET) return;
        const h5::Dataset dataset(H5Dopen2(root, name, H5P_DEFAULT),
                                  std::string("Unable to open dataset '") + name + "'");
        h5::refuse_foreign_storage(dataset.get());
    });
}

// Copies one HDF5 file into its own group under "files". The order matters: the storage check runs
// over the whole source before the group is created and before H5Ocopy reads data.
void nest_file(hid_t files, const std::string& group_name, const fs::path& path) {
    convert::require_file(path, "HDF5 file not found: ");
    const h5::File source = h5::open_for_reading(path);
    const h5::Group root(H5Gopen2(source.get(), "/", H5P_DEFAULT), "Unable to open the root group");
    Visit check_storage;
    // H5Ovisit descends through all levels, unlike the H5Literate call below, so datasets deep
    // inside groups are checked as well.
    iterated(H5Ovisit(root.get(), H5_INDEX_NAME, H5_ITER_INC, refuse_foreign, &check_storage), check_storage,
             "Unable to list " + path_text(path));
    const h5::Group group = h5::create_ordered_group(files, group_name);
    hid_t target = group.get();
    hsize_t index = 0;
    // The status is not checked, in line with copy_attribute, which returns 0 even for an
    // attribute it skips. The callback gets a pointer to the group handle here, not a Visit.
    H5Aiterate2(root.get(), H5_INDEX_NAME, H5_ITER_INC, &index, copy_attribute, &target);
    Visit members;
    members.target = group.get();
    // Members are different from attributes: the first one that cannot be copied ends the merge
    // with its error.
    iterated(H5Literate(root.get(), H5_INDEX_NAME, H5_ITER_INC, nullptr, copy_member, &members), members,
             "Unable to copy " + path_text(path));
    h5::write_attribute(group.get(), "source_path", path_text(path));
    h5::write_attribute(group.get(), "source_name", path.filename().string());
    h5::write_attribute(group.get(), "n_top_items", static_cast<std::int64_t>(members.copied));
}

// The MAT counterpart of nest_file. The variables go straight into the file's group, without the
// "variables" group that a single converted MAT file has.
void nest_mat_file(hid_t files, const std::string& group_name, const MatFile& item,
                   const Hdf5Compression& compression) {
    const h5::Group group = h5::create_ordered_group(files, group_name);
    h5::write_attribute(group.get(), "source_path", path_text(item.path));
    h5::write_attribute(group.get(), "source_name", item.path.filename().string());
    h5::write_attribute(group.get(), "mat_format", item.format);
    h5::write_attribute(group.get(), "n_variables", static_cast<std::int64_t>(item.n_variables()));
    convert::write_mat_members(group.get(), item, compression);
}

/// The nested layout: nest(files group, group name, i) writes the i-th source's group.
fs::path write_nested_merge(const std::vector<fs::path>& paths, OutputFile& out,
                            const std::optional<fs::path>& source_directory, const MergeKind& kind,
                            const std::function<void(hid_t, const std::string&, std::size_t)>& nest) {
    convert::write_hdf5_file(out, [&](hid_t file, hid_t root) {
        h5::write_attribute(root, "description", kind.nested_description);
        h5::write_attribute(root, "source_format", kind.format);
        h5::write_attribute(root, "layout", "nested");
        write_merge_facts(root, paths.size(), source_directory);
        const h5::Group files = h5::create_ordered_group(file, "files");
        GroupNames group_names;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // The name is stored before nest runs, so names stays in step with paths and its last
            // entry is the group being filled.
            names.push_back(group_names.take(paths[i]));
            nest(files.get(), names.back(), i);
        }
        // In this layout "file_names" holds the group names, so a reader can use its entries to
        // open members of "files". The table layout stores plain file names under the same dataset
        // name.
        h5::write_texts(file, "file_names", names, Hdf5Compression::none());
    });
    return out.target();
}

// The label brings its own padding and colon. The layout is printed as the caller gave it, before
// trimming and lower-casing.
void print_merge_header(const char* source_label, const fs::path& source_directory, const fs::path& output,
                        const Hdf5Merging& merging, std::size_t n, std::ostream& out) {
    out << source_label << path_text(source_directory) << '\n'
        << "Destination HDF5 file   : " << path_text(output) << '\n'
        << "Merge layout            : " << merging.layout << '\n'
        << "Files to merge          : " << n << '\n';
}

std::vector<fs::path> hdf5_sources(const fs::path& folder, const std::string& pattern, bool recursive,
                                   const fs::path& output) {
    // The set sorts the paths and drops duplicates, so the merge order does not depend on the
    // order in which the folder is listed.
    std::set<fs::path> listed;
    for (auto& file : detail::matching_files(folder, pattern, recursive)) listed.insert(std::move(file));
    // The pattern "*.h5" also brings in files ending in ".hdf5"; other patterns are used exactly
    // as given.
    if (pattern == "*.h5")
        for (auto& file : detail::matching_files(folder, "*.hdf5", recursive)) listed.insert(std::move(file));
    std::vector<fs::path> found(listed.begin(), listed.end());
    std::error_code ec;
    const fs::path own = fs::weakly_canonical(output, ec);
    // The output may lie in the source folder, where an earlier run has left its result. Without
    // this step a second run would merge the old "all_files_..." file into the new one. Canonical
    // paths are compared, so a different spelling or a symbolic link still matches.
    std::erase_if(found, [&](const fs::path& p) {
        std::error_code e;
        return fs::weakly_canonical(p, e) == own;
    });
    return found;
}

}  // namespace

fs::path write_hdf5_files_to_hdf5(const std::vector<fs::path>& paths, const fs::path& output,
                                  const std::optional<fs::path>& source_directory, const Hdf5Merging& merging,
                                  const Hdf5Writing& writing) {
    // The layout and the paths are checked before the output is opened, so a bad argument fails
    // without creating anything.
    const std::string layout = checked_layout(merging.layout);
    for (const auto& path : paths) check_path(path);
    if (paths.empty()) fail(ErrorKind::InvalidValue, "No HDF5 files to write (empty list).");
    // Opened first: the extension and overwrite checks come before any source is read.
    OutputFile out = convert::open_hdf5_output(output, output, writing.compression, writing.overwrite);
    // Sources are opened one after another in this layout, so they need not fit in memory
    // together. The column selection and the source columns in merging apply to the table layout
    // alone.
    if (layout == "nested")
        return write_nested_merge(
            paths, out, source_directory, HDF5_MERGE,
            [&](hid_t files, const std::string& name, std::size_t i) { nest_file(files, name, paths[i]); });
    // Stacking needs the tables side by side, so all sources are held in memory at once.
    std::vector<ParquetDataFile> tables;
    std::vector<std::string> names;
    for (const auto& path : paths) {
        tables.push_back(hdf5_source_table(path, merging));
        names.push_back(path.filename().string());
    }
    return write_table_merge(std::move(tables), names, out, source_directory, writing, HDF5_MERGE);
}

// Works like the HDF5 version, but on files already read. Of the merging options only the layout
// and add_source_columns are used here.
fs::path write_mat_files_to_hdf5(const std::vector<MatFile>& files, const fs::path& output,
                                 const std::optional<fs::path>& source_directory, const Hdf5Merging& merging,
                                 const Hdf5Writing& writing) {
    const std::string layout = checked_layout(merging.layout);
    if (files.empty()) fail(ErrorKind::InvalidValue, "No .mat files to write (empty list).");
    OutputFile out = convert::open_hdf5_output(output, output, writing.compression, writing.overwrite);
    std::vector<fs::path> paths;
    // The nested writer names its groups from paths and indexes files with the same i, so both
    // lists must keep the same order.
    for (const auto& file : files) paths.push_back(file.path);
    if (layout == "nested")
        return write_nested_merge(paths, out, source_directory, MAT_MERGE,
                                  [&](hid_t group, const std::string& name, std::size_t i) {
                                      nest_mat_file(group, name, files[i], writing.compression);
                                  });
    std::vector<ParquetDataFile> tables;
    std::vector<std::string> names;
    for (const auto& file : files) {
        tables.push_back(mat_source_table(file, merging));
        names.push_back(file.path.filename().string());
    }
    return write_table_merge(std::move(tables), names, out, source_directory, writing, MAT_MERGE);
}

fs::path merge_mat_directory_to_hdf5(const fs::path& source_directory, const fs::path& destination,
                                     const std::string& pattern, bool recursive, const Hdf5Merging& merging,
                                     const Hdf5Writing& writing, bool verbose, std::ostream& out) {
    convert::require_folder(source_directory, "source_directory");
    const std::vector<fs::path> paths = find_mat_files(source_directory, pattern, recursive);
    // An empty search ends here, before the destination folder is made.
    if (paths.empty())
        fail(ErrorKind::NotFound, "No .mat files matching '" + pattern + "' under " + path_text(source_directory));
    const fs::path output = merge_output(destination, source_directory, "mat");
    convert::make_folder(output.parent_path());
    const std::size_t n = paths.size();
    if (verbose) print_merge_header("Source MATLAB directory : ", source_directory, output, merging, n, out);
    // The MAT files are all read before the output is opened, so an unreadable source fails the
    // merge before any writing starts.
    std::vector<MatFile> files;
    files.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        files.push_back(read_mat_file(paths[i], false));
        if (verbose)
            out << "  [" << i + 1 << '/' << n << "] " << paths[i].filename().string() << " ("
                << files.back().n_variables() << " vars, format=" << files.back().format << ")\n";
    }
    // The returned path is not needed: merge_output yields a name ending in ".h5" or ".hdf5", so
    // the extension rule leaves output as it is.
    write_mat_files_to_hdf5(files, output, source_directory, merging, writing);
    if (verbose) out << "Saved combined HDF5 file: " << path_text(output) << '\n';
    return output;
}

fs::path merge_hdf5_directory_to_hdf5(const fs::path& source_directory, const fs::path& destination,
                                      const std::string& pattern, bool recursive, const Hdf5Merging& merging,
                                      const Hdf5Writing& writing, bool verbose, std::ostream& out) {
    convert::require_folder(source_directory, "source_directory");
    // The normalized layout is needed here to choose what the listing counts; the write function
    // checks merging.layout again for itself.
    const std::string layout = checked_layout(merging.layout);
    const fs::path output = merge_output(destination, source_directory, "hdf5");
    convert::make_folder(output.parent_path());
    // The output path has to be known before the search, because hdf5_sources leaves that file out
    // of the list.
    const std::vector<fs::path> paths = hdf5_sources(source_directory, pattern, recursive, output);
    if (paths.empty())
        fail(ErrorKind::NotFound, "No HDF5 files matching '" + pattern + "' under " + path_text(source_directory));
    const std::size_t n = paths.size();
    if (verbose) {
        print_merge_header("Source HDF5 directory   : ", source_directory, output, merging, n, out);
        for (std::size_t i = 0; i < n; ++i) {
            std::string info;
            // The listing is for information only, so a file that cannot be listed shows the kind
            // of its error instead of a count and the loop goes on. The merge below opens the file
            // again and decides for itself whether to fail.
            try {
                info = layout == "table" ? std::to_string(list_hdf5_variables(paths[i]).size()) + " variables"
                                         : std::to_string(list_hdf5_quantities(paths[i]).size()) + " datasets";
            } catch (const Error& e) {
                info = e.kind_name();
            }
            out << "  [" << i + 1 << '/' << n << "] " << paths[i].filename().string() << " (" << info << ")\n";
        }
    }
    write_hdf5_files_to_hdf5(paths, output, source_directory, merging, writing);
    if (verbose) out << "Saved combined HDF5 file: " << path_text(output) << '\n';
    return output;
}

}  // namespace kaldex
