/*
 * Formats facts about CSV and raw-signal records as fixed-label text, and finds the inputs of a
 * raw folder run. The functions share no state: those that return strings leave the printing to
 * the caller, while the two print functions write straight to the given stream. For a CSV record
 * that is about to be consumed, csv_facts has to run first, because print_csv_conversion reads the
 * facts and not the record.
 */
#include "convert/conversion_lines.h"

#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"

namespace kaldex::convert {

std::string counts_detail(std::size_t variables, std::size_t samples) {
    return std::to_string(variables) + " vars, " + std::to_string(samples) + " samples";
}

std::string samples_detail(const RawSignalFile& item) {
    return std::to_string(item.n_samples()) + " samples, dtype=" + item.dtype_name;
}

std::vector<std::filesystem::path> raw_folder_inputs(const std::filesystem::path& signal_directory,
                                                     const std::string& ext, bool recursive) {
    // A blank extension or a path that is no folder already fails inside the scan, so the check
    // below is about a valid folder without matches. A path to a regular file comes back as the
    // single input, whatever its extension.
    std::vector<std::filesystem::path> inputs = _iter_raw_signal_paths(signal_directory, ext, recursive);
    if (inputs.empty())
        fail(ErrorKind::NotFound,
             "No raw signal files with extension '" + ext + "' under " + path_text(signal_directory));
    return inputs;
}

std::string raw_source_line(const std::filesystem::path& signal_directory) {
    return "Source raw-signal directory : " + path_text(signal_directory) + "\n";
}

std::string raw_parameters_line(const std::string& ext, const RawSampleType& dtype, double fs) {
    return "Extension / dtype / fs      : " + ext + " / " + dtype_name(resolve_raw_dtype(dtype)) + " / " + plain(fs) +
           "\n";
}

CsvFacts csv_facts(const CsvDataFile& item) {
    // The header is copied as an optional, so a missing header and an empty one stay distinct. Of
    // the comments only the count is kept.
    return {item.n_variables(), item.n_samples(), item.has_header, item.header, item.comments.size()};
}

void print_csv_conversion(std::ostream& out, const std::filesystem::path& source, const std::string& destination,
                          const std::filesystem::path& target, const CsvFacts& facts) {
    out << "Source CSV file           : " << path_text(source) << '\n'
        << destination << path_text(target) << '\n'
        << "  variables : " << facts.variables << '\n'
        << "  samples   : " << facts.samples << '\n'
        << "  has_header: " << plain(facts.has_header) << '\n';
    // Both tests are needed: has_header is a separate flag, and dereferencing an empty optional
    // would be undefined.
    if (facts.has_header && facts.header) out << "  header    : " << list_form(*facts.header) << '\n';
    if (facts.comments > 0) out << "  comments  : " << facts.comments << " leading line(s)\n";
}

void print_raw_conversion(std::ostream& out, const std::filesystem::path& source, const std::string& destination,
                          const std::filesystem::path& target, const RawSignalFile& item) {
    out << "Source raw signal file    : " << path_text(source) << '\n'
        << destination << path_text(target) << '\n'
        << "  dtype     : " << item.dtype_name << '\n'
        << "  samples   : " << item.n_samples() << '\n'
        << "  fs        : " << plain(item.fs) << " Hz\n"
        << "  dt        : " << plain(item.dt()) << " s\n"
        << "  T         : " << plain(item.T()) << " s\n";
}

}  // namespace kaldex::convert
