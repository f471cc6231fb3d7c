// The CSV summary: the table's shape, how it was read (delimiter, header, comments), and one
// line per column with its finite extremes.
#include <ostream>

#include "kaldex/format.h"
#include "kaldex/paths.h"
#include "kaldex/summary.h"
#include "summary/extremes.h"

namespace kaldex {

namespace {

/// The first n characters (code points) of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t n) {
    // i stops on the lead byte of character n, so the cut falls between characters. For "né!" and
    // n = 2, the bytes are n, C3, A9 and !; the third lead byte is at index 3, so the first three
    // bytes are kept. The result is a view into text and must not outlive it.
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == n) break;
    }
    return text.substr(0, i);
}

std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; counting the other bytes counts characters,
    // as the comparison adds 0 or 1.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

void print_comments(const std::vector<std::string>& comments, std::ostream& out, std::size_t max_chars) {
    if (comments.empty()) {
        out << "  comments    : (none)\n";
        return;
    }
    out << "  comments    : " << comments.size() << " leading line(s)\n";
    for (std::size_t i = 0; i < comments.size(); ++i) {
        const std::string& c = comments[i];
        out << "    [" << i + 1 << "] ";
        // The three dots count towards the limit: with max_chars = 10, a 12-character comment
        // becomes 7 characters and "...". Below 3 the subtraction would wrap round, as the type is
        // unsigned, so nothing but the dots is printed.
        if (character_count(c) > max_chars)
            out << first_characters(c, max_chars >= 3 ? max_chars - 3 : 0) << "...\n";
        else
            out << c << '\n';
    }
}

void print_column(const std::string& name, const Array& vector, std::ostream& out, bool include_stats) {
    out << "    - " << name << ": shape=" << shape_form(vector.shape()) << ", dtype=" << vector.dtype_name();
    if (include_stats && is_numeric(vector.dtype())) {
        const auto e = detail::extremes(vector, detail::NanRule::Skip, detail::InfRule::FiniteOnly);
        // A column whose entries are all nan or infinite has no finite extreme, so found stays
        // false and the whole suffix, the nan count included, is left off.
        if (e.found) out << ", min=" << e.min << ", max=" << e.max << ", nan=" << e.nan_count;
    }
    out << '\n';
}

}  // namespace

void print_csv_summary(const CsvDataFile& record, std::ostream& out, bool include_stats,
                       std::optional<std::size_t> max_names, std::size_t max_comment_chars) {
    out << "File: " << path_text(record.path) << '\n';
    out << "  samples     : " << record.n_samples() << '\n';
    out << "  variables   : " << record.n_variables() << '\n';
    out << "  delimiter   : " << kaldex::quoted(record.delimiter) << '\n';
    out << "  has_header  : " << plain(record.has_header) << '\n';
    if (record.header)
        out << "  header      : " << list_form(*record.header) << '\n';
    else
        out << "  header      : (none - using generated column names)\n";
    print_comments(record.comments, out, max_comment_chars);
    out << "  names       :\n";
    // An absent max_names means no limit, and min keeps a limit above the column count from
    // running past the list. With 5 columns and max_names = 2, two lines are printed, then "... (3
    // more)".
    const std::size_t shown =
        max_names ? std::min(*max_names, record.variable_names.size()) : record.variable_names.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string& name = record.variable_names[i];
        print_column(name, record.get(name), out, include_stats);
    }
    if (shown < record.variable_names.size()) out << "    ... (" << record.variable_names.size() - shown << " more)\n";
}

}  // namespace kaldex
