#pragma once
// The --json output of summary, channels and ls: one JSON object per file on a line of its own,
// keys always present and in a fixed order (docs/kaldex_json.md). Numbers are written in the
// same shortest form as the text output, so they read back exactly; NaN and infinities, which
// JSON cannot hold, are null. Texts that are not valid UTF-8 have each bad byte replaced by
// U+FFFD.

#include <string>
#include <string_view>
#include <vector>

#include "kaldex/hdf5.h"
#include "signals/plot_channels.h"
#include "signals/signal_file.h"

namespace kaldex::cli {

/// The help line of the --json flag.
inline constexpr const char* JSON_HELP =
    "  --json                   one JSON object per file, a line each (docs/kaldex_json.md)\n";

}  // namespace kaldex::cli

namespace kaldex::cli::json {

/// A JSON string literal, quotes included.
std::string text(std::string_view value);
/// A JSON number in the shortest form that reads back to the same double; null when not finite.
std::string number(double value);

/// {"file", "format", "summary"}: the header text as summary shows it.
std::string summary_object(const std::string& file, const tavrel::LoadedSignal& loaded);

/// The figures channels prints for one channel.
struct ChannelFigures {
    const tavrel::PlotChannel* channel;
    double min, max, mean;
};
/// {"file", "format", "channels": [{"name", "samples", "dtype", "fs", "min", "max", "mean"}]}.
std::string channels_object(const std::string& file, const std::string& format,
                            const std::vector<ChannelFigures>& channels);

/// {"file", "datasets": [{"path", "shape", "dtype", "attrs"}]}.
std::string listing_object(const std::string& file, const std::vector<Hdf5QuantityInfo>& datasets);

}  // namespace kaldex::cli::json
