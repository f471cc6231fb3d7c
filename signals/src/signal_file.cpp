/*
 * Turns a path on disk into a LoadedSignal and publishes signal records in the data store. The
 * lower-cased extension selects a row of the signal_kinds() table, whose function reads the file;
 * the summary is then made through the row that fits the record actually returned. The store key
 * comes from the resolved path while LoadedSignal keeps the path as given, so a link and its
 * target share one key.
 */
#include "signals/signal_file.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <system_error>

#include "kaldex/errors.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/paths.h"
#include "kaldex/store.h"
#include "signals/isolated_read.h"
#include "signals/signal_kinds.h"

namespace tavrel {

namespace fs = std::filesystem;
using kaldex::ErrorKind;
using kaldex::fail;

// "Run.HDF5" gives ".hdf5" and "a.b.Sig" gives ".sig". A name with no dot, with just a leading
// dot, or ending in a dot has no extension and gives an empty string.
std::string signal_extension(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// canonical() fails for a path that does not exist; the fallback then resolves the part that does
// exist and normalises the rest, so a key can still be formed.
fs::path resolved_signal_path(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (ec) resolved = fs::weakly_canonical(fs::absolute(path), ec);
    return resolved;
}

std::string signal_store_key(const fs::path& path) {
    return resolved_signal_path(path).native();
}

namespace {

SignalRecord read_hdf5_route(const fs::path& path) {
    // Files in the table layout open as tables; any other tree (or a failed table read) opens
    // as quantities.
    try {
        kaldex::ParquetDataFile table = kaldex::read_hdf5_file(path, std::nullopt, std::nullopt, false);
        // A table that opens but names no columns also falls through to the quantity read, whose
        // own errors do reach the caller.
        if (!table.variable_names.empty()) return table;
    } catch (const std::exception&) {}
    return kaldex::read_hdf5_quantities(path, std::nullopt, false);
}

std::string unsupported_message(const std::string& ext) {
    std::vector<std::string_view> names;
    for (const SignalKind& kind : signal_kinds()) {
        for (std::string_view e : kind.extensions)
            if (!e.empty()) names.push_back(e);
    }
    // Sorted so that the message does not follow the table's row order: .csv comes first although
    // the HDF5 row leads.
    std::sort(names.begin(), names.end());
    std::string list;
    for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    return "Unsupported signal format '" + ext + "'. Supported: " + list;
}

/// "*.h5 *.hdf5" for the HDF5 row.
std::string patterns_of(const SignalKind& kind) {
    std::string out;
    for (std::string_view e : kind.extensions)
        if (!e.empty()) out += (out.empty() ? "*" : " *") + std::string(e);
    return out;
}

}  // namespace

std::string open_file_filter() {
    std::string all, each;
    for (const SignalKind& kind : signal_kinds()) {
        all += (all.empty() ? "" : " ") + patterns_of(kind);
        each += std::string(kind.filter_name) + " (" + patterns_of(kind) + ");;";
    }
    return "All supported (" + all + ");;" + each + "All files (*.*)";
}

LoadedSignal read_signal_file(const fs::path& path, const SignalReadOptions& options) {
    std::error_code ec;
    // Symbolic links are followed, and a directory called x.csv is reported as not found too.
    if (!fs::is_regular_file(path, ec)) fail(ErrorKind::NotFound, "Signal file not found: " + kaldex::path_text(path));
    const std::string ext = signal_extension(path);
    const SignalKind* kind = kind_for_extension(ext);
    if (!kind) fail(ErrorKind::Unsupported, unsupported_message(ext));
    LoadedSignal loaded{path, std::string(kind->format), kind->read(path, options, signal_store_key(path)), ""};
    // Readers in this process run to their end; a read stopped meanwhile still gives nothing.
    if (options.stop.stop_requested()) throw ReadCancelled();
    loaded.summary = summarize_loaded(loaded.data);
    return loaded;
}

// Uses the same key as read_signal_file, so a record read with register_vectors off can be
// published later under the key it would have had.
void register_signal(const LoadedSignal& loaded) {
    register_record(loaded.data, signal_store_key(loaded.path));
}

void register_record(const SignalRecord& record, const std::string& key) {
    std::visit(
        [&key](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            // Both table types carry their path and named variables for register_table; the other
            // records are first turned into an entry by store_entry.
            if constexpr (std::is_same_v<R, kaldex::ParquetDataFile> || std::is_same_v<R, kaldex::CsvDataFile>)
                kaldex::register_table(r.path, key, r.variables);
            else
                kaldex::register_entry(key, kaldex::store_entry(r));
        },
        record);
}

SignalRecord read_hdf5_family_here(const fs::path& path) {
    if (signal_extension(path) == ".mat") return kaldex::read_mat_file(path, false);
    return read_hdf5_route(path);
}

std::string summarize_loaded(const SignalRecord& record) {
    std::ostringstream out;
    kind_of(record).summarize(record, out);
    std::string text = out.str();
    // Printers may end in several line breaks or none; trimming and adding one gives a uniform
    // end. Blank output becomes a single line break.
    const auto end = text.find_last_not_of(" \t\r\n\f\v");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text + "\n";
}

void clear_signal_cache(const std::optional<std::string>& key) {
    kaldex::clear_data_vectors(key);
}

}  // namespace tavrel
