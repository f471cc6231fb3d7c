#pragma once
// The progress lines that conversions to every format share: the verbose lines of a single CSV
// or raw-signal conversion and the success details of the folder loop.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kaldex/csv.h"
#include "kaldex/raw.h"

namespace kaldex::convert {

/// "{variables} vars, {samples} samples": the success detail of a table.
std::string counts_detail(std::size_t variables, std::size_t samples);
/// "{samples} samples, dtype={dtype}": the success detail of a raw signal.
std::string samples_detail(const RawSignalFile& item);

/// The raw signal files of a folder conversion with the normalised extension ext; fails with
/// "No raw signal files with extension '{ext}' under {folder}" when there is none.
std::vector<std::filesystem::path> raw_folder_inputs(const std::filesystem::path& signal_directory,
                                                     const std::string& ext, bool recursive);
/// "Source raw-signal directory : {folder}\n": the first header line of a raw folder conversion.
std::string raw_source_line(const std::filesystem::path& signal_directory);
/// "Extension / dtype / fs      : {ext} / {dtype} / {fs}\n": its parameters' header line.
std::string raw_parameters_line(const std::string& ext, const RawSampleType& dtype, double fs);

/// What the CSV lines tell, kept apart from a record that its writer may consume.
struct CsvFacts {
    std::size_t variables = 0;
    std::size_t samples = 0;
    bool has_header = false;
    std::optional<std::vector<std::string>> header;
    std::size_t comments = 0;
};
CsvFacts csv_facts(const CsvDataFile& item);

/// The verbose lines of one converted CSV file; destination is the label of the second line
/// ("Destination MATLAB file   : ").
void print_csv_conversion(std::ostream& out, const std::filesystem::path& source, const std::string& destination,
                          const std::filesystem::path& target, const CsvFacts& facts);
/// The verbose lines of one converted raw signal file, destination as above.
void print_raw_conversion(std::ostream& out, const std::filesystem::path& source, const std::string& destination,
                          const std::filesystem::path& target, const RawSignalFile& item);

}  // namespace kaldex::convert
