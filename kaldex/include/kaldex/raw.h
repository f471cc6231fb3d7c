#pragma once
// Raw signal files: headerless little-endian int16 or float32 samples of one channel.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "kaldex/dtype.h"
#include "kaldex/records.h"

namespace kaldex {

/// A sample type as the caller names it: an element type, or a text such as "fixed-point".
using RawSampleType = std::variant<DType, std::string>;

/// Whether a sampling rate in Hz can time samples: finite, above 0, and with a finite period
/// (1e-320 is above 0, but 1/1e-320 is infinite).
bool is_usable_rate(double fs) noexcept;

/// Resolves a sample type to DType::Int16 or DType::Float32, failing with the raw reader's
/// messages for anything else.
DType resolve_raw_dtype(const RawSampleType& dtype);

/// How a raw signal is read: the file states neither its rate nor its sample type.
struct RawReading {
    double fs = 0;  // Hz; required (0 is refused like any rate that cannot time samples)
    RawSampleType dtype = std::string("int16");
};

/// Reads a raw signal; registers "signal", "fs", "dt" and "T" under store_key (else the stem).
RawSignalFile read_raw_signal_file(const std::filesystem::path& path, const RawReading& reading,
                                   bool register_vectors = true,
                                   const std::optional<std::string>& store_key = std::nullopt);

}  // namespace kaldex
