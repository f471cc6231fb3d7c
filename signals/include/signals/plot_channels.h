#pragma once
// Plot channels: the plottable waveforms of an opened file, named and with their sampling rate.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kaldex/array.h"
#include "kaldex/value.h"
#include "signals/signal_file.h"

namespace tavrel {

/// One plottable waveform. Its samples are shared with the record, so the channel keeps them
/// alive after the buffer is cleared or the file is read again.
struct PlotChannel {
    std::filesystem::path path;
    std::string file_name;
    std::string name;
    std::size_t n_samples = 0;  // at least 2
    std::string dtype;
    kaldex::Array array;       // one-dimensional, in the element type the reader delivered
    std::optional<double> fs;  // Hz, a usable rate (kaldex::is_usable_rate) when present
};

/// Bookkeeping names that MAT merges write beside the data; never channels.
inline constexpr std::array<std::string_view, 7> MAT_METADATA_KEYS = {
    "n_files", "file_names", "source_paths", "source_directory", "source_name", "source_path", "mat_format"};

inline constexpr std::array<std::string_view, 4> TIMESTAMP_KEYS = {"timestamp", "timestamps", "time_stamp",
                                                                   "time_stamps"};

/// Whether a name is one of MAT_METADATA_KEYS.
bool is_metadata_name(std::string_view name);

/// Trimmed, "\" as "/", trailing "/" removed, last component, lower-cased, "-" and " " as "_".
std::string normalize_key(std::string_view key);

/// Whether a name, or its part after the last ".", normalises to a timestamp key.
bool is_timestamp_name(std::string_view name);

/// A (name, samples) pair before it becomes a channel.
struct NamedVector {
    std::string name;
    kaldex::Array array;
};

/// The channels a value gives under a name: vectors, the short side of matrices, flattened arrays.
std::vector<NamedVector> expand(const std::string& name, const kaldex::Value& value);
/// The channels of a MAT value, walking structs, cell arrays and lists.
std::vector<NamedVector> collect(const std::string& name, const kaldex::Value& value);

/// Every plottable channel of one opened file, in the record's order.
std::vector<PlotChannel> list_plot_channels(const LoadedSignal& loaded);

}  // namespace tavrel
