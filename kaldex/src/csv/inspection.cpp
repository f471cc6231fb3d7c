/*
 * Works out the delimiter, the header and the leading comments of a delimited text from its first
 * lines. inspect_text gathers comments and delimiter counts in one pass over at most GUESS_LINES
 * content lines, then settles the delimiter, and only then the header, because splitting the first
 * row needs the delimiter. for_each_field is the shared splitter, used both for the header test
 * and for collecting the names. Bad delimiters, texts without content and over-wide first rows end
 * in fail.
 */
#include "csv/inspection.h"

#include <algorithm>
#include <array>

#include "csv/numeric_token.h"
#include "csv/text_lines.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"

namespace kaldex::csv {

namespace {

bool is_comment(std::string_view trimmed) noexcept {
    return !trimmed.empty() && trimmed.front() == '#';
}

// Drops the whole run of leading "#": "## note" gives "note". For a line of "#" alone the search
// finds nothing, and the min turns that into the full length, leaving an empty comment.
std::string comment_text(std::string_view trimmed) {
    trimmed.remove_prefix(std::min(trimmed.find_first_not_of('#'), trimmed.size()));
    return std::string(trim(trimmed));
}

/// The delimiter guess: counts of ",", ";", tab and "|" over the first content lines; the first
/// with the highest count wins (ties go to the earlier), the whitespace mode when none occurs.
struct DelimiterCounts {
    // The slots follow the order of CANDIDATES in best, so the two must change together.
    std::array<std::size_t, 4> counts{};
    void add(std::string_view line) {
        for (char c : line) {
            switch (c) {
                case ',':
                    ++counts[0];
                    break;
                case ';':
                    ++counts[1];
                    break;
                case '\t':
                    ++counts[2];
                    break;
                case '|':
                    ++counts[3];
                    break;
                default:
                    break;
            }
        }
    }
    std::string best() const {
        static constexpr std::array<const char*, 4> CANDIDATES = {",", ";", "\t", "|"};
        std::size_t winner = 0;
        for (std::size_t k = 1; k < counts.size(); ++k) {
            // A strict comparison keeps the earlier candidate on a tie: counts of 3, 3, 0, 0
            // choose the comma.
            if (counts[k] > counts[winner]) winner = k;
        }
        return counts[winner] == 0 ? WHITESPACE_DELIMITER : CANDIDATES[winner];
    }
};

/// Printable ASCII is neither white space nor the start of any: no need to ask.
bool is_plain(char c) noexcept {
    // Bytes of multi-byte characters fail one of the two tests whether char is signed or not, so
    // they go on to the full white space test.
    return c > ' ' && c < 0x7F;
}

// Skips a run of white space before looking for a field, so blanks at either end or in a row yield
// no empty fields: "a  b " gives "a" and "b".
void split_on_whitespace(std::string_view line, const std::function<void(std::string_view)>& field) {
    while (true) {
        while (std::size_t n = leading_space_length(line)) line.remove_prefix(n);
        if (line.empty()) return;
        std::size_t end = 0;
        while (end < line.size() && (is_plain(line[end]) || leading_space_length(line.substr(end)) == 0)) ++end;
        field(line.substr(0, end));
        line.remove_prefix(end);
    }
}

std::vector<std::string> header_fields(std::string_view line, std::string_view delimiter, const std::string& path) {
    std::vector<std::string> names;
    for_each_field(line, delimiter, [&](std::string_view f) {
        // Tested before adding, so names never grows past MAX_COLUMNS.
        if (names.size() == MAX_COLUMNS) fail_too_many_columns(path);
        names.emplace_back(f);
    });
    return names;
}

/// The head of a first line that the header test reads: the whole line within HEADER_TEST_BYTES,
/// else its fields that end before a separator within them.
std::string_view header_test_head(std::string_view line, std::string_view delimiter) {
    if (line.size() <= HEADER_TEST_BYTES) return line;
    const std::string_view head = line.substr(0, HEADER_TEST_BYTES);
    // The last piece of the cut head may go on beyond it, so it is dropped: a head of "12,34,5"
    // leaves "12,34". With no separator in the head nothing is left, and is_header_row then
    // answers false.
    const std::size_t end = delimiter == WHITESPACE_DELIMITER ? head.find_last_of(" \t") : head.rfind(delimiter);
    return end == std::string_view::npos ? std::string_view() : head.substr(0, end);
}

}  // namespace

void fail_too_many_columns(const std::string& path) {
    fail(ErrorKind::InvalidValue, "Too many columns in " + path + ": more than " + std::to_string(MAX_COLUMNS));
}

void check_delimiter(const std::string& delimiter) {
    if (delimiter.empty()) fail(ErrorKind::InvalidValue, "The delimiter must not be empty.");
    if (delimiter.find_first_of("\"\r\n") != std::string::npos)
        fail(ErrorKind::InvalidValue,
             "The delimiter cannot hold a quote or a line break: " + kaldex::quoted(delimiter));
}

void for_each_field(std::string_view line, std::string_view delimiter,
                    const std::function<void(std::string_view)>& field) {
    line = trim(line);
    if (line.empty()) return;
    if (delimiter == WHITESPACE_DELIMITER) return split_on_whitespace(line, field);
    while (true) {
        const std::size_t at = line.find(delimiter);
        // Without a further delimiter, at is npos and substr takes the rest of the line as the
        // last field. Neighbouring delimiters give an empty field: "a,,b" yields "a", "" and "b".
        field(trim(line.substr(0, at)));
        if (at == std::string_view::npos) return;
        line.remove_prefix(at + delimiter.size());
    }
}

bool is_header_row(std::string_view line, std::string_view delimiter, const std::string& path) {
    std::size_t fields = 0;
    bool text = false;
    for_each_field(header_test_head(line, delimiter), delimiter, [&](std::string_view f) {
        // Wider rows fail anyway, header or not; failing here spares testing a huge line's fields.
        if (++fields > MAX_COLUMNS) fail_too_many_columns(path);
        // Once a text field is found the number test is skipped, but the fields are still counted
        // against MAX_COLUMNS.
        if (!text && !is_numeric_token(f)) text = true;
    });
    return fields > 0 && text;
}

Inspection inspect_text(std::string_view text, const std::string& delimiter, HeaderOption has_header,
                        const std::string& path) {
    // "auto" is a request to guess, not a delimiter, so it skips the check.
    if (delimiter != "auto") check_delimiter(delimiter);
    if (text.empty()) fail(ErrorKind::InvalidValue, "Empty CSV file: " + path);
    Inspection result;
    LineReader lines(text);
    std::string_view line;
    std::string_view first_content;
    std::size_t content_lines = 0;
    DelimiterCounts counts;
    // Blank lines and comments do not count towards GUESS_LINES, so the pass may read more lines
    // than that.
    while (content_lines < GUESS_LINES && lines.next(line)) {
        const std::string_view t = trim(line);
        if (t.empty()) continue;
        if (is_comment(t)) {
            // Comments after the first content line are skipped but not kept.
            if (content_lines == 0) result.comments.push_back(comment_text(t));
            continue;
        }
        // The line is kept untrimmed; for_each_field trims it when it is split.
        if (content_lines++ == 0) first_content = line;
        counts.add(line);
    }
    if (content_lines == 0) fail(ErrorKind::InvalidValue, "No CSV content rows found in: " + path);
    result.delimiter = delimiter == "auto" ? counts.best() : delimiter;
    // A choice given by the caller overrides the test, which then does not run.
    result.has_header = has_header ? *has_header : is_header_row(first_content, result.delimiter, path);
    if (result.has_header) result.header = header_fields(first_content, result.delimiter, path);
    return result;
}

}  // namespace kaldex::csv
