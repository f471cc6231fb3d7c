/*
 * Prints the summary of a MAT file as titled blocks between ruled lines. Metadata and variables
 * are first turned into lists of name and text pairs, with the text coming from mat_value_form or
 * scalar_form, and print_block then writes each list. Variables are sorted into scalars, arrays
 * and the rest according to the record's own scalar_parameters and array_variables.
 */
#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "kaldex/mat.h"
#include "kaldex/paths.h"
#include "kaldex/summary.h"
#include "summary/mat_value_form.h"

namespace kaldex {

namespace {

const std::string OUTER_RULE(72, '=');
const std::string INNER_RULE(72, '-');

bool is_header_key(const std::string& key) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "__version__" passes, "a__b" does not.
    return key.rfind("__", 0) == 0;
}

std::string lower(std::string text) {
    // The parameter is unsigned char because tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

/// One titled block of "  name: value" lines, or "  (none)".
template <class Lines>
void print_block(std::ostream& out, const std::string& title, const Lines& lines) {
    out << title << '\n';
    if (lines.empty()) out << "  (none)\n";
    for (const auto& [name, text] : lines) out << "  " << name << ": " << text << '\n';
}

using Lines = std::vector<std::pair<std::string, std::string>>;

Lines meta_lines(const ValueMap& meta, bool header_keys) {
    Lines lines;
    for (const auto& [key, value] : meta)
        if (is_header_key(key) == header_keys) lines.emplace_back(key, detail::mat_value_form(value));
    return lines;
}

Lines scalar_lines(const MatFile& record) {
    Lines lines;
    for (const auto& [name, number] : record.scalar_parameters())
        lines.emplace_back(name, detail::scalar_form(record.variables.at(name)));
    // Case is ignored, and the stable sort keeps names that differ only in case in their incoming
    // order: b, A, a becomes A, a, b.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return lower(a.first) < lower(b.first); });
    return lines;
}

}  // namespace

void print_mat_summary(const MatFile& record, std::ostream& out, bool include_header, std::size_t max_array_preview) {
    out << OUTER_RULE << '\n'
        << "File   : " << path_text(record.path) << '\n'
        << "Format : " << record.format << '\n'
        << "Vars   : " << record.n_variables() << '\n'
        << INNER_RULE << '\n';
    // The rule below belongs to this block, so both are skipped together when the header is
    // unwanted or empty.
    if (const Lines header = meta_lines(record.meta, true); include_header && !header.empty()) {
        print_block(out, "MATLAB file metadata", header);
        out << INNER_RULE << '\n';
    }
    print_block(out, "Scalar / parameter variables", scalar_lines(record));
    out << INNER_RULE << '\n';

    const ValueMap scalars = record.scalar_parameters();
    const ValueMap arrays = record.array_variables();
    Lines array_lines, other_lines;
    for (const auto& [name, value] : record.variables) {
        if (arrays.contains(name))
            array_lines.emplace_back(name, detail::mat_value_form(value, max_array_preview));
        else if (!scalars.contains(name))
            other_lines.emplace_back(name, detail::mat_value_form(value));
    }
    print_block(out, "Array / waveform variables", array_lines);
    out << INNER_RULE << '\n';
    print_block(out, "Other variables (structs, cells, strings, ...)", other_lines);
    if (const Lines other_meta = meta_lines(record.meta, false); !other_meta.empty()) {
        out << INNER_RULE << '\n';
        print_block(out, "Other metadata", other_meta);
    }
    out << OUTER_RULE << '\n';
}

void print_mat_summary(const std::filesystem::path& path, std::ostream& out, bool include_header,
                       std::size_t max_array_preview) {
    print_mat_summary(read_mat_file(path, false), out, include_header, max_array_preview);
}

}  // namespace kaldex
