#pragma once
// Sampling rates of plot channels, found in each file's own parameters or, failing that, in the
// spacing of a timestamp vector.
//
// Rate keys are tried in the order FS_KEYS lists them, then DT_KEYS; timestamp names in the
// order TIMESTAMP_KEYS lists them. Generic timestamp elements count as date-times when they are
// date-time values or ISO-8601 texts (a date alone; a date and time joined by "T" or a blank,
// with fractional seconds to nanoseconds; "Z" or a ±hh:mm offset taken as a UTC instant).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kaldex/value.h"
#include "signals/signal_file.h"

namespace tavrel {

inline constexpr std::array<std::string_view, 7> FS_KEYS = {
    "fs", "fs_hz", "sampling_frequency", "sampling_rate", "sample_rate", "samplerate", "samplingfrequency"};
inline constexpr std::array<std::string_view, 6> DT_KEYS = {
    "dt", "delta_t", "deltat", "sampling_period", "sample_period", "ts"};

/// The rate a mapping's own keys state: the first of FS_KEYS (after normalize_key) holding a
/// usable rate, else the inverse of the first of DT_KEYS; a later key that normalises alike wins.
std::optional<double> rate_from_parameters(const kaldex::ValueMap& map);
std::optional<double> rate_from_parameters(const kaldex::VectorMap& map);

/// A usable rate (kaldex::is_usable_rate) from a number or a one-element numeric array;
/// booleans, texts and longer arrays give nothing.
std::optional<double> positive_scalar(const kaldex::Value& value);

/// Seconds of a timestamp vector (date-times, durations, ISO texts, or numbers whose unit is
/// inferred from their size); nothing when fewer than two finite values remain.
std::optional<std::vector<double>> timestamps_to_seconds(const kaldex::Value& value);

/// The rate from the first positive spacing of a timestamp vector.
std::optional<double> rate_from_timestamps(const kaldex::Value& value);

/// Numbers whose unit is not stated, to seconds: nanoseconds, microseconds, milliseconds, serial
/// day numbers or seconds, judged by the median size of the first values.
std::vector<double> scale_numeric_timestamps(std::vector<double> values);

/// Finds the rate of each channel of one opened file. Built once per listing: what serves every
/// channel (the file's own parameters, a mapping's rate keys, its timestamp vector) is looked up
/// once, so a file of n channels costs n lookups rather than n times its width.
class SamplingRateFinder {
  public:
    explicit SamplingRateFinder(const LoadedSignal& loaded);
    /// The rate in Hz of the named channel (a usable rate), or nothing.
    std::optional<double> rate_for(const std::string& channel_name) const;

  private:
    using RateCache = std::unordered_map<const void*, std::optional<double>>;

    std::optional<double> mat_rate(const kaldex::MatFile& mat, const std::string& name) const;
    std::optional<double> hdf5_rate(const kaldex::Hdf5Contents& tree, const std::string& name) const;
    template <class Map>
    std::optional<double> mapping_rate(const Map& map) const;
    template <class Map>
    std::optional<double> timestamp_mapping_rate(const Map& map) const;
    std::optional<double> timestamp_rate(const kaldex::Value& value) const;

    const LoadedSignal& loaded_;
    std::optional<double> file_rate_;  // from the record's top-level parameters
    // By the address of a mapping or vector of the record, which outlives the finder.
    mutable RateCache mapping_rates_, timestamp_mapping_rates_, timestamp_rates_;
};

}  // namespace tavrel
