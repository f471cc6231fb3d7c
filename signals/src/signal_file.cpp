#include "signals/signal_file.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <system_error>

#include "signals/isolated_read.h"
#include "kaldex/errors.h"
#include "kaldex/hdf5.h"
#include "kaldex/mat.h"
#include "kaldex/parquet.h"
#include "kaldex/paths.h"
#include "kaldex/raw.h"
#include "kaldex/store.h"
#include "kaldex/summary.h"

namespace tavrel {

namespace fs = std::filesystem;
using kaldex::ErrorKind;
using kaldex::fail;

std::string signal_extension(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

fs::path resolved_signal_path(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (ec) resolved = fs::weakly_canonical(fs::absolute(path), ec);
    return resolved;
}

std::string signal_store_key(const fs::path& path) { return resolved_signal_path(path).native(); }

namespace {

SignalRecord read_hdf5_route(const fs::path& path) {
    // Files in the table layout open as tables; any other tree (or a failed table read) opens
    // as quantities.
    try {
        kaldex::ParquetDataFile table = kaldex::read_hdf5_file(path, std::nullopt, std::nullopt, false);
        if (!table.variable_names.empty()) return table;
    } catch (const std::exception&) {
    }
    return kaldex::read_hdf5_quantities(path, std::nullopt, false);
}

std::string unsupported_message(const std::string& ext) {
    std::vector<std::string> names(SUPPORTED_EXTENSIONS.begin(), SUPPORTED_EXTENSIONS.end());
    std::sort(names.begin(), names.end());
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    return "Unsupported signal format '" + ext + "'. Supported: " + list;
}

}  // namespace

LoadedSignal read_signal_file(const fs::path& path, std::optional<double> fs_hz, const std::string& dtype,
                              bool register_vectors, const CsvReadOptions& csv, std::stop_token stop) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) fail(ErrorKind::NotFound, "Signal file not found: " + kaldex::path_text(path));
    const std::string ext = signal_extension(path);
    const std::string key = signal_store_key(path);

    LoadedSignal loaded{path, "", kaldex::RawSignalFile{}, ""};
    if (ext == ".h5" || ext == ".hdf5" || ext == ".mat") {
        loaded.format = ext == ".mat" ? "mat" : "hdf5";
        loaded.data = read_isolated(path, stop);
        if (register_vectors) register_signal(loaded);
    } else if (ext == ".parquet") {
        loaded.format = "parquet";
        loaded.data = kaldex::read_parquet_file(path, std::nullopt, key, register_vectors);
    } else if (ext == ".csv") {
        loaded.format = "csv";
        loaded.data = kaldex::read_csv_file(path, csv.has_header, csv.delimiter, std::nullopt, csv.encoding, key,
                                            register_vectors);
    } else if (ext == ".sig") {
        if (!fs_hz) fail(ErrorKind::InvalidValue, "Sampling frequency fs is required to read a raw .sig file.");
        loaded.format = "sig";
        loaded.data = kaldex::read_raw_signal_file(path, *fs_hz, dtype, register_vectors, key);
    } else {
        fail(ErrorKind::Unsupported, unsupported_message(ext));
    }
    // Readers in this process run to their end; a read stopped meanwhile still gives nothing.
    if (stop.stop_requested()) throw ReadCancelled();
    loaded.summary = summarize_loaded(loaded.data);
    return loaded;
}

void register_signal(const LoadedSignal& loaded) {
    const std::string key = signal_store_key(loaded.path);
    std::visit(
        [&key](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, kaldex::ParquetDataFile> || std::is_same_v<R, kaldex::CsvDataFile>)
                kaldex::register_table(r.path, key, r.variables);
            else kaldex::register_entry(key, kaldex::store_entry(r));
        },
        loaded.data);
}

SignalRecord read_hdf5_family_here(const fs::path& path) {
    if (signal_extension(path) == ".mat") return kaldex::read_mat_file(path, false);
    return read_hdf5_route(path);
}

std::string summarize_loaded(const SignalRecord& record) {
    std::ostringstream out;
    std::visit(
        [&out](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, kaldex::RawSignalFile>) kaldex::print_raw_signal_summary(r, out);
            else if constexpr (std::is_same_v<R, kaldex::MatFile>) kaldex::print_mat_summary(r, out, true, 8);
            else if constexpr (std::is_same_v<R, kaldex::CsvDataFile>)
                kaldex::print_csv_summary(r, out, true, std::nullopt, 160);
            else if constexpr (std::is_same_v<R, kaldex::Hdf5Contents>)
                kaldex::print_hdf5_quantities(r, out, std::nullopt, true);
            else kaldex::print_file_summary(r, out, true, std::nullopt);
        },
        record);
    std::string text = out.str();
    const auto end = text.find_last_not_of(" \t\r\n\f\v");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text + "\n";
}

void clear_signal_cache(const std::optional<std::string>& key) { kaldex::clear_data_vectors(key); }

}  // namespace tavrel
