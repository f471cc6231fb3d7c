/*
 * Binds each file format to the functions that read it, summarise it, list its channels and find
 * its sampling rate, in one constant table. The table is searched by extension before a read and
 * by the record's variant alternative after it. The two can lead to different rows, because an .h5
 * file in the table layout comes back as a ParquetDataFile. The summary, channel and rate
 * functions unpack their own record type with std::get, so they must be taken from the row that
 * kind_of returns for that record.
 */
#include "signals/signal_kinds.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "kaldex/errors.h"
#include "kaldex/parquet.h"
#include "kaldex/raw.h"
#include "kaldex/summary.h"
#include "signals/isolated_read.h"
#include "signals/plot_channels.h"
#include "signals/sampling_rate.h"

namespace tavrel {

namespace fs = std::filesystem;
using kaldex::Value;

namespace {

// Counts through the variant's alternatives at compile time, so the table follows a reordering of
// SignalRecord by itself. A type that is not an alternative runs past the last index and fails to
// compile.
template <class Record, std::size_t I = 0>
constexpr std::size_t record_index() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, SignalRecord>, Record>)
        return I;
    else
        return record_index<Record, I + 1>();
}

// Takes its second argument by value so that the temporaries from expand and collect are moved
// along, not copied element by element.
void append(std::vector<NamedVector>& out, std::vector<NamedVector> more) {
    std::move(more.begin(), more.end(), std::back_inserter(out));
}

// Presence decides, not the value: a preferred 0.0 would still win. Both arguments are computed
// before the call, so the fallback search runs even when it is not needed.
std::optional<double> first_of(std::optional<double> preferred, std::optional<double> fallback) {
    return preferred ? preferred : fallback;
}

// HDF5 and MAT files are read in the reader process.
SignalRecord read_in_reader(const fs::path& path, const SignalReadOptions& options, const std::string& key) {
    SignalRecord record = read_isolated(path, options.stop);
    // The store belongs to this process, so registering has to happen here, after the record has
    // come back. If read_isolated throws, nothing is registered.
    if (options.register_vectors) register_record(record, key);
    return record;
}

// Tables: Parquet files, and HDF5 files in the table layout.
SignalRecord read_parquet(const fs::path& path, const SignalReadOptions& options, const std::string& key) {
    return kaldex::read_parquet_file(path, std::nullopt, key, options.register_vectors);
}

// Channels come out in the order of variable_names, and a name with no stored vector is skipped. A
// column called "time" is kept, since is_timestamp_name does not match it, while text columns drop
// out because expand returns nothing for them.
template <class Table>
void list_table_channels(const Table& table, std::vector<NamedVector>& out) {
    for (const auto& name : table.variable_names) {
        if (is_timestamp_name(name)) continue;
        if (const kaldex::Array* vector = table.variables.find(name)) append(out, expand(name, Value(*vector)));
    }
}

// A rate found among the columns takes precedence over one in the file's metadata.
template <class Table>
std::optional<double> table_file_rate(const Table& table) {
    return first_of(rate_from_parameters(table.variables), rate_from_parameters(table.meta));
}

// std::get throws std::bad_variant_access if the record holds another alternative; the same holds
// for the other per-format functions below.
void summarize_parquet(const SignalRecord& record, std::ostream& out) {
    kaldex::print_file_summary(std::get<kaldex::ParquetDataFile>(record), out, true, std::nullopt);
}
void list_parquet_channels(const SignalRecord& record, std::vector<NamedVector>& out) {
    list_table_channels(std::get<kaldex::ParquetDataFile>(record), out);
}
std::optional<double> parquet_file_rate(const SignalRecord& record) {
    return table_file_rate(std::get<kaldex::ParquetDataFile>(record));
}

// HDF5 trees read as quantities.
void summarize_hdf5(const SignalRecord& record, std::ostream& out) {
    kaldex::print_hdf5_quantities(std::get<kaldex::Hdf5Contents>(record), out, std::nullopt, true);
}
void list_hdf5_channels(const SignalRecord& record, std::vector<NamedVector>& out) {
    // The full tree path becomes the channel name, such as "sensors/accel". The tree is already
    // flat here, so expand is enough and collect is not needed.
    for (const auto& [path, value] : std::get<kaldex::Hdf5Contents>(record).quantities) {
        if (!is_timestamp_name(path)) append(out, expand(path, value));
    }
}
std::optional<double> hdf5_file_rate(const SignalRecord& record) {
    const auto& tree = std::get<kaldex::Hdf5Contents>(record);
    const auto* root = tree.attributes.find("");
    // A missing root entry counts as no rate, which leaves the search to the quantities.
    return first_of(root ? rate_from_parameters(*root) : std::nullopt, rate_from_parameters(tree.quantities));
}

// MAT files.
void summarize_mat(const SignalRecord& record, std::ostream& out) {
    kaldex::print_mat_summary(std::get<kaldex::MatFile>(record), out, true, 8);
}
void list_mat_channels(const SignalRecord& record, std::vector<NamedVector>& out) {
    // MAT variables may nest structs and cells, hence collect. Names are filtered before values
    // are looked at, so a numeric vector called n_files gives no channel.
    for (const auto& [name, value] : std::get<kaldex::MatFile>(record).variables) {
        if (!is_metadata_name(name) && !is_timestamp_name(name)) append(out, collect(name, value));
    }
}
std::optional<double> mat_file_rate(const SignalRecord& record) {
    const auto& mat = std::get<kaldex::MatFile>(record);
    // Scalar parameters are preferred over the full set of variables.
    return first_of(rate_from_parameters(mat.scalar_parameters()), rate_from_parameters(mat.variables));
}

// CSV files.
SignalRecord read_csv(const fs::path& path, const SignalReadOptions& options, const std::string& key) {
    return kaldex::read_csv_file(path, options.csv, key, options.register_vectors);
}
void summarize_csv(const SignalRecord& record, std::ostream& out) {
    kaldex::print_csv_summary(std::get<kaldex::CsvDataFile>(record), out, true, std::nullopt, 160);
}
void list_csv_channels(const SignalRecord& record, std::vector<NamedVector>& out) {
    list_table_channels(std::get<kaldex::CsvDataFile>(record), out);
}
std::optional<double> csv_file_rate(const SignalRecord& record) {
    return table_file_rate(std::get<kaldex::CsvDataFile>(record));
}

// Raw signals: samples only, at the rate the caller states.
SignalRecord read_raw(const fs::path& path, const SignalReadOptions& options, const std::string& key) {
    // Checked before the file is read, because the samples carry no rate that could stand in for a
    // missing one.
    if (!options.fs)
        kaldex::fail(kaldex::ErrorKind::InvalidValue, "Sampling frequency fs is required to read a raw .sig file.");
    return kaldex::read_raw_signal_file(path, {.fs = *options.fs, .dtype = options.dtype}, options.register_vectors,
                                        key);
}
void summarize_raw(const SignalRecord& record, std::ostream& out) {
    kaldex::print_raw_signal_summary(std::get<kaldex::RawSignalFile>(record), out);
}
// The single channel is always named "signal". A recording of one sample yields no channel, as
// expand wants at least two elements.
void list_raw_channels(const SignalRecord& record, std::vector<NamedVector>& out) {
    append(out, expand("signal", Value(std::get<kaldex::RawSignalFile>(record).signal)));
}
// An unusable rate is reported as no rate, so callers need to test just the optional.
std::optional<double> raw_file_rate(const SignalRecord& record) {
    const double fs = std::get<kaldex::RawSignalFile>(record).fs;
    return kaldex::is_usable_rate(fs) ? std::optional<double>(fs) : std::nullopt;
}

using Rule = ChannelRateRule;

// Fields are filled by position and must keep the order of SignalKind; the functions after the
// reader must all unpack the type given to record_index. Each row has two extension slots, and an
// unused one stays empty. Row order is also the order of the open dialog's filters.
constexpr std::array<SignalKind, 5> KINDS = {{
    {"hdf5",
     {".h5", ".hdf5"},
     "HDF5",
     record_index<kaldex::Hdf5Contents>(),
     read_in_reader,
     summarize_hdf5,
     list_hdf5_channels,
     hdf5_file_rate,
     Rule::GroupPath},
    {"parquet",
     {".parquet", ""},
     "Apache Parquet",
     record_index<kaldex::ParquetDataFile>(),
     read_parquet,
     summarize_parquet,
     list_parquet_channels,
     parquet_file_rate,
     Rule::TimestampColumn},
    {"mat",
     {".mat", ""},
     "MATLAB",
     record_index<kaldex::MatFile>(),
     read_in_reader,
     summarize_mat,
     list_mat_channels,
     mat_file_rate,
     Rule::StructScopes},
    {"csv",
     {".csv", ""},
     "CSV",
     record_index<kaldex::CsvDataFile>(),
     read_csv,
     summarize_csv,
     list_csv_channels,
     csv_file_rate,
     Rule::TimestampColumn},
    {"sig",
     {".sig", ""},
     "Raw signal",
     record_index<kaldex::RawSignalFile>(),
     read_raw,
     summarize_raw,
     list_raw_channels,
     raw_file_rate,
     Rule::FileOnly},
}};

}  // namespace

// The view refers to static storage and stays valid for the whole run, as do the row pointers and
// references returned below.
std::span<const SignalKind> signal_kinds() {
    return KINDS;
}

const SignalKind* kind_for_extension(std::string_view extension) {
    // Without this check, a file with no extension would match the empty second slot of the
    // Parquet row. The comparison is exact, so callers pass the extension lower-cased and with its
    // dot, as signal_extension returns it.
    if (extension.empty()) return nullptr;
    for (const SignalKind& kind : KINDS) {
        if (std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end()) return &kind;
    }
    return nullptr;
}

const SignalKind& kind_of(const SignalRecord& record) {
    for (const SignalKind& kind : KINDS) {
        if (kind.record == record.index()) return kind;
    }
    return KINDS.back();  // unreachable: every alternative has its row
}

}  // namespace tavrel
