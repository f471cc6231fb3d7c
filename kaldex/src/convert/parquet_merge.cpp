// Parquet files merged into one table: streamed a file at a time when their columns agree,
// stacked in memory (union of columns, missing entries filled) when they do not.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <system_error>
#include <type_traits>

#include "common/matching_files.h"
#include "common/parallel_for.h"
#include "convert/mat_outputs.h"
#include "convert/parquet_columns.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/parquet_convert.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace fs = std::filesystem;

namespace {

/// One input's table as it enters the merge: cut to columns, source columns in front.
VectorMap merge_table(const fs::path& path, const ColumnList& columns, bool add_source_columns) {
    if (columns) {
        const std::vector<std::string> all = list_parquet_variables(path);
        std::vector<std::string> missing;
        for (const std::string& name : *columns)
            if (std::find(all.begin(), all.end(), name) == all.end()) missing.push_back(name);
        if (!missing.empty())
            fail(ErrorKind::Key, "Requested columns not in " + path.filename().string() + ": " + list_form(missing) +
                                     ". Available: " + list_form(all));
    }
    ParquetDataFile file = read_parquet_file(path, columns, std::nullopt, false);
    VectorMap table;
    if (add_source_columns) {
        const std::size_t rows = file.n_samples();
        const auto name_for = [&](const std::string& name) {
            return file.variables.contains(name) ? "_merge_" + name : name;
        };
        table.insert_or_assign(name_for("source_name"), convert::repeated_text(path.filename().string(), rows));
        table.insert_or_assign(name_for("source_path"), convert::repeated_text(path_text(path), rows));
    }
    for (const std::string& name : file.variable_names) table.insert_or_assign(name, file.variables.at(name));
    return table;
}

/// Whether the files' footers describe the same columns, so that their tables will most
/// likely agree and can be streamed.
bool footers_agree(const std::vector<fs::path>& paths) {
    const auto key = [](const fs::path& path) {
        std::vector<std::string> columns;
        for (const ParquetColumnInfo& c : describe_parquet_file(path).columns)
            columns.push_back(c.path + '\0' + c.physical_type + '\0' + c.logical_type);
        return columns;
    };
    const std::vector<std::string> first = key(paths.front());
    for (std::size_t i = 1; i < paths.size(); ++i)
        if (key(paths[i]) != first) return false;
    return true;
}

/// Files read and encoded side by side while the earlier ones are written: memory for this many
/// files, not for all of them.
constexpr std::size_t STREAM_WINDOW = 4;

/// Input order for the tasks of a stream: each waits for its turn to append.
class Turns {
  public:
    /// Waits until it is task i's turn; false when the stream stopped.
    bool wait(std::unique_lock<std::mutex>& lock, std::size_t i) {
        changed_.wait(lock, [&] { return turn_ == i || stopped_; });
        return !stopped_;
    }
    void next() {
        ++turn_;
        changed_.notify_all();
    }
    void stop() {
        stopped_ = true;
        changed_.notify_all();
    }
    bool stopped() const { return stopped_; }
    std::mutex mutex;

  private:
    std::condition_variable changed_;
    std::size_t turn_ = 1;
    std::atomic<bool> stopped_{false};
};

/// Writes the tables in input order, several files read and encoded at once; false (and nothing
/// written) as soon as one does not fit the first one's columns.
bool stream_tables(const std::vector<fs::path>& paths, const fs::path& target, const ColumnList& columns,
                   bool add_source_columns, const ParquetWriting& writing) {
    std::unique_ptr<ParquetTableWriter> writer;
    {
        const VectorMap first = merge_table(paths.front(), columns, add_source_columns);
        writer = std::make_unique<ParquetTableWriter>(target, first, writing.compression, ParquetKeyValues{},
                                                      DEFAULT_PARQUET_ROW_GROUP_ROWS, true);
        writer->add(first);
    }
    Turns turns;
    bool misfit = false;
    detail::parallel_for(
        paths.size() - 1,
        [&](std::size_t k) {
            const std::size_t i = k + 1;
            try {
                if (turns.stopped()) return;
                std::shared_ptr<ParquetTableWriter::Encoded> rows =
                    writer->encode(merge_table(paths[i], columns, add_source_columns));
                std::unique_lock lock(turns.mutex);
                if (!turns.wait(lock, i)) return;
                if (!rows) {
                    misfit = true;
                    turns.stop();
                    return;
                }
                writer->append(*rows);
                turns.next();
            } catch (...) {
                const std::lock_guard lock(turns.mutex);
                turns.stop();
                throw;
            }
        },
        STREAM_WINDOW);
    if (misfit) return false;
    writer->commit();
    return true;
}

/// The parts of one merged column: a table's column, or nullptr for a table without it.
struct Part {
    const Array* values;
    std::size_t rows;
};

template <class T>
Array joined(const std::vector<Part>& parts, DType dtype, T fill) {
    std::vector<T> out;
    for (const Part& p : parts) {
        if (!p.values)
            out.insert(out.end(), p.rows, fill);
        else if (p.values->dtype() == dtype)
            out.insert(out.end(), p.values->values<T>().begin(), p.values->values<T>().end());
        else if constexpr (std::is_arithmetic_v<T>)
            for (std::size_t i = 0; i < p.rows; ++i) out.push_back(static_cast<T>(p.values->real_at(i)));
    }
    return Array::from_vector(dtype, std::move(out));
}

/// Generic parts: texts kept compact, any other entry kept as a value (the writer refuses it).
Array joined_generic(const std::vector<Part>& parts) {
    std::vector<Value> values;
    TextVectorBuilder texts;
    bool only_texts = true;
    std::string_view s;
    for (const Part& p : parts) {
        for (std::size_t i = 0; i < p.rows; ++i) {
            const bool text = p.values && p.values->text_at(i, s);
            Value v = text || !p.values ? Value() : p.values->at(i);
            if (text)
                texts.push(s);
            else
                texts.push_absent();
            only_texts = only_texts && (text || v.is_absent());
            values.push_back(text ? Value(std::string(s)) : std::move(v));
        }
    }
    return only_texts ? texts.finish() : Array::from_values(std::move(values));
}

/// One column of the stacked table: the parts' own type when they agree and none is missing;
/// missing entries as not-a-number (integers and booleans then become 64-bit reals), not-a-time
/// or absent.
Array stacked_column(const std::vector<Part>& parts) {
    bool missing = false, generic = false, datetime = false, other = false, same = true;
    std::optional<DType> dtype;
    for (const Part& p : parts) {
        if (!p.values) {
            missing = missing || p.rows > 0;
            continue;
        }
        const DType d = p.values->dtype();
        generic = generic || is_generic(d);
        datetime = datetime || d == DType::DateTime;
        other = other || (!is_generic(d) && d != DType::DateTime);
        same = same && (!dtype || *dtype == d);
        dtype = d;
    }
    if (generic || (datetime && other)) return joined_generic(parts);
    if (datetime) return joined<std::int64_t>(parts, DType::DateTime, NOT_A_TIME);
    if (same && !missing)
        return visit_fixed_dtype(*dtype, [&](auto d) {
            using T = storage_t<decltype(d)::value>;
            return joined<T>(parts, *dtype, T{});
        });
    if (same && *dtype == DType::Float32) return joined<float>(parts, DType::Float32, std::nanf(""));
    return joined<double>(parts, DType::Float64, std::nan(""));
}

/// The tables stacked by rows: the union of their columns in order of first appearance.
VectorMap stacked(const std::vector<VectorMap>& tables) {
    std::vector<std::string> names;
    std::vector<std::size_t> rows;
    for (const VectorMap& table : tables) {
        rows.push_back(table.empty() ? 0 : table.begin()->second.size());
        for (const auto& [name, values] : table)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    VectorMap result;
    for (const std::string& name : names) {
        std::vector<Part> parts;
        for (std::size_t t = 0; t < tables.size(); ++t)
            parts.push_back({tables[t].contains(name) ? &tables[t].at(name) : nullptr, rows[t]});
        result.insert_or_assign(name, stacked_column(parts));
    }
    return result;
}

std::string folder_name(const fs::path& folder) {
    const fs::path normal = fs::absolute(folder).lexically_normal();
    return (normal.has_filename() ? normal : normal.parent_path()).filename().string();
}

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    const fs::path r = fs::weakly_canonical(fs::absolute(path), ec);
    return ec ? fs::absolute(path).lexically_normal() : r;
}

}  // namespace

fs::path write_parquet_files_to_parquet(const std::vector<fs::path>& paths, const fs::path& output,
                                        const ColumnList& columns, bool add_source_columns,
                                        const ParquetWriting& writing) {
    for (const fs::path& path : paths) check_path(path);
    if (paths.empty()) fail(ErrorKind::InvalidValue, "No Parquet files to write (empty list).");
    const fs::path target = is_parquet_path(output) ? output : fs::path(output).replace_extension(".parquet");
    convert::refuse_existing(target, MatWriting{writing.overwrite});
    convert::make_folder(target.parent_path());
    for (const fs::path& path : paths) convert::require_file(path, "Parquet file not found: ");
    if (footers_agree(paths) && stream_tables(paths, target, columns, add_source_columns, writing)) return target;
    std::vector<VectorMap> tables;
    tables.reserve(paths.size());
    for (const fs::path& path : paths) tables.push_back(merge_table(path, columns, add_source_columns));
    write_parquet_table(target, stacked(tables), writing.compression);
    return target;
}

fs::path merge_parquet_directory_to_parquet(const fs::path& source_directory, const fs::path& destination,
                                            const std::string& pattern, bool recursive, const ColumnList& columns,
                                            bool add_source_columns, const ParquetWriting& writing, bool verbose,
                                            std::ostream& out) {
    convert::require_folder(source_directory, "source_directory");
    fs::path target = destination;
    if (is_parquet_path(destination)) {
        convert::make_folder(destination.parent_path());
    } else {
        convert::make_folder(destination);
        target = destination / ("all_files_" + folder_name(source_directory) + "_parquet.parquet");
    }
    const fs::path own = resolved(target);
    std::vector<fs::path> inputs;
    for (fs::path& path : detail::matching_files(source_directory, pattern, recursive))
        if (resolved(path) != own) inputs.push_back(std::move(path));
    if (inputs.empty())
        fail(ErrorKind::NotFound, "No Parquet files matching '" + pattern + "' under " + path_text(source_directory));
    if (verbose) {
        out << "Source Parquet directory : " << path_text(source_directory) << '\n'
            << "Destination Parquet file : " << path_text(target) << '\n'
            << "Files to merge           : " << inputs.size() << '\n';
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            std::string count = "?";
            try {
                count = std::to_string(list_parquet_variables(inputs[i]).size());
            } catch (const std::exception&) {}
            out << "  [" << i + 1 << '/' << inputs.size() << "] " << inputs[i].filename().string() << " (" << count
                << " variables)\n";
        }
    }
    write_parquet_files_to_parquet(inputs, target, columns, add_source_columns, writing);
    if (verbose) out << "Saved combined Parquet file: " << path_text(target) << '\n';
    return target;
}

}  // namespace kaldex
