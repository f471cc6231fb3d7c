#pragma once
// The file kinds the buffer opens, one row each: everything that differs between them (names,
// extensions, the reader, the header text, the channels and where their rates are found) is in
// its row, and the buffer walks the table instead of asking which kind a file is.

#include <array>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "signals/signal_file.h"

namespace tavrel {

struct NamedVector;

/// Where a channel's rate is looked for when the file's own parameters give none, or, for the
/// tree kinds, before them.
enum class ChannelRateRule {
    FileOnly,         // the rate the file was read with
    TimestampColumn,  // the file's parameters, else the spacing of a timestamp column
    StructScopes,     // the structs along the channel's dotted name, deepest first
    GroupPath,        // the groups along the channel's path, then the nearest timestamp vector
};

struct SignalKind {
    std::string_view format;                     // LoadedSignal::format
    std::array<std::string_view, 2> extensions;  // lower-cased with the dot; an unused one is empty
    std::string_view filter_name;                // its entry in the open dialog's filter
    std::size_t record;                          // the SignalRecord alternative its rules read
    /// Reads (and, when options.register_vectors, registers under key) one file of this kind.
    SignalRecord (*read)(const std::filesystem::path& path, const SignalReadOptions& options, const std::string& key);
    void (*summarize)(const SignalRecord& record, std::ostream& out);
    /// The (name, samples) pairs of the record, in its order, before they become channels.
    void (*list_channels)(const SignalRecord& record, std::vector<NamedVector>& out);
    /// The rate the record's top-level parameters state.
    std::optional<double> (*file_rate)(const SignalRecord& record);
    ChannelRateRule rate_rule;
};

/// Every kind, in the order the open dialog lists them.
std::span<const SignalKind> signal_kinds();

/// The kind that opens files with this lower-cased extension, or nullptr.
const SignalKind* kind_for_extension(std::string_view extension);

/// The kind whose rules read this record. An HDF5 file in the table layout gives a table
/// record, which follows the Parquet row's rules.
const SignalKind& kind_of(const SignalRecord& record);

}  // namespace tavrel
