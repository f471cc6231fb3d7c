/*
 * Answers lookups by name and derives timing for loaded Parquet, CSV and raw-signal records. The
 * two table types share the same helpers, while the raw signal computes its period, duration and
 * time axis from fs on request.
 */
#include "kaldex/records.h"

#include <algorithm>
#include <cctype>

#include "kaldex/errors.h"
#include "kaldex/format.h"

namespace kaldex {

namespace {

// The first column's length stands for the whole table; a table without columns has 0 samples.
std::size_t first_vector_size(const VectorMap& variables) {
    return variables.empty() ? 0 : variables.front().second.size();
}

// The names serve only the error message; the lookup itself uses the map.
const Array& get_variable(const VectorMap& variables, const std::vector<std::string>& names, const std::string& name) {
    if (const Array* a = variables.find(name)) return *a;
    fail(ErrorKind::Key, "Variable '" + name + "' not found. Available: " + list_form(names));
}

std::string ascii_lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

std::size_t ParquetDataFile::n_samples() const {
    return first_vector_size(variables);
}
const Array& ParquetDataFile::get(const std::string& name) const {
    return get_variable(variables, variable_names, name);
}

std::size_t CsvDataFile::n_samples() const {
    return first_vector_size(variables);
}
const Array& CsvDataFile::get(const std::string& name) const {
    return get_variable(variables, variable_names, name);
}

double RawSignalFile::dt() const {
    // Guards the division for records not filled by read_raw_signal_file, whose rate check is
    // stricter.
    if (fs == 0.0) fail(ErrorKind::InvalidValue, "Sampling frequency fs must be non-zero.");
    return 1.0 / fs;
}

double RawSignalFile::T() const {
    return static_cast<double>(n_samples()) * dt();
}

Array RawSignalFile::time() const {
    const double period = dt();
    std::vector<double> t(n_samples());
    // Multiplying the index avoids the rounding error that repeated addition would build up. At
    // 250 Hz the times run 0, 0.004, 0.008.
    for (std::size_t k = 0; k < t.size(); ++k) t[k] = static_cast<double>(k) * period;
    return Array::from_doubles(std::move(t));
}

Value RawSignalFile::get(const std::string& name) const {
    // Tested before lowercasing, so "T" is the one case-sensitive name: "t" matches nothing below
    // and fails.
    if (name == "T") return Value(T());
    const std::string key = ascii_lower(name);
    if (key == "x" || key == "data" || key == "signal") return Value(signal);
    if (key == "fs") return Value(fs);
    if (key == "dt") return Value(dt());
    if (key == "time") return Value(time());
    if (key == "type" || key == "dtype_name" || key == "dtype") return Value(dtype_name);
    fail(ErrorKind::Key, "Unknown raw-signal field '" + name + "'. Available: signal, fs, dt, T, time, dtype");
}

}  // namespace kaldex
