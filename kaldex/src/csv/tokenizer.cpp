/*
 * Splits text into field views by advancing one cursor, pos_, within a region ending at end_.
 * read_field passes a field that opens with a quote to read_quoted; both rely on scan_unquoted to
 * reach the next delimiter, line end or '#', which stays unconsumed for next_row. The constructor
 * fills stops_, the table of bytes where that scan must look closer. Values that need rewriting
 * are just marked as escaped, and unescape builds them later.
 */
#include "csv/tokenizer.h"

#include <bit>
#include <cstdint>

#include "kaldex/csv.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kaldex::csv {

namespace {

constexpr bool is_blank(char c) noexcept {
    return c == ' ' || c == '\t';
}

/// Bytes that numbers (nan(...) and infinity included) are written with.
constexpr bool may_be_in_number(char c) noexcept {
    // Setting bit 0x20 folds upper-case letters to lower case and turns no other character into a
    // letter.
    const char lower = static_cast<char>(c | 0x20);
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') ||
           std::string_view("+-._()").find(c) != std::string_view::npos;
}

std::string_view view(const char* text, std::size_t begin, std::size_t end) noexcept {
    return {text + begin, end - begin};
}

}  // namespace

Dialect make_dialect(const std::string& delimiter) {
    if (delimiter == WHITESPACE_DELIMITER) return {Dialect::Mode::Whitespace, " "};
    return {delimiter.size() == 1 ? Dialect::Mode::Byte : Dialect::Mode::Text, delimiter};
}

std::string unescape(std::string_view raw) {
    std::string out;
    std::size_t i = 1;  // past the opening quote
    while (i < raw.size()) {
        if (raw[i] == '"') {
            if (i + 1 < raw.size() && raw[i + 1] == '"') {
                out += '"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        out += raw[i++];
    }
    const std::string_view tail = raw.substr(i);
    // A tail with more than blanks is kept whole: "a""b" c in the text becomes a"b c, including
    // the blank before c.
    if (tail.find_first_not_of(" \t") != std::string_view::npos) out += tail;
    return out;
}

std::size_t line_number_at(std::string_view text, std::size_t offset) noexcept {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        // The CR of a CR LF pair is passed over, so that the pair counts once, at its LF.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
    }
    return line;
}

// The delimiter must not be empty, as its first byte is read here.
Tokenizer::Tokenizer(std::string_view text, const Dialect& dialect, std::size_t begin, std::size_t end)
    : text_(text.data()),
      pos_(begin),
      end_(end),
      mode_(dialect.mode),
      first_(dialect.delimiter.front()),
      delimiter_(dialect.delimiter) {
    for (unsigned char c : {'\n', '\r', '#'}) stops_[c] = true;
    stops_[static_cast<unsigned char>(first_)] = true;
    if (mode_ == Dialect::Mode::Whitespace) stops_['\t'] = true;
    // Quick reading needs one stop byte to settle a field's end. A longer delimiter needs a full
    // comparison, and a delimiter such as "e" would cut 1e5 short.
    quick_ = mode_ != Dialect::Mode::Text && !may_be_in_number(first_);
}

// Matches only a whole token: "#N/A" must be followed by the region's end, a line break, a blank
// or the full delimiter, so "#N/Ab" still starts a comment.
bool Tokenizer::at_na_token() const noexcept {
    constexpr std::string_view NA = "#N/A";
    if (end_ - pos_ < NA.size() || view(text_, pos_, pos_ + NA.size()) != NA) return false;
    const std::size_t next = pos_ + NA.size();
    if (next == end_) return true;
    const char c = text_[next];
    if (c == '\n' || c == '\r' || is_blank(c)) return true;
    if (mode_ == Dialect::Mode::Whitespace || c != first_) return false;
    return end_ - next >= delimiter_.size() && std::memcmp(text_ + next, delimiter_.data(), delimiter_.size()) == 0;
}

void Tokenizer::skip_line() noexcept {
    while (pos_ < end_ && !at_line_end()) ++pos_;
    if (pos_ < end_ && text_[pos_] == '\r') ++pos_;
    if (pos_ < end_ && text_[pos_] == '\n') ++pos_;
}

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ULL;
constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;

/// High bits set at the bytes of word equal to c; the lowest one marks the first such byte
/// exactly (higher ones may be false alarms).
constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char c) noexcept {
    // A byte equal to c becomes zero in x, and subtracting one sets its high bit, while ~x drops
    // bytes whose high bit was set already. The borrow may also flag a 0x01 just above a zero
    // byte.
    const std::uint64_t x = word ^ (ONES * c);
    return (x - ONES) & ~x & HIGHS;
}

}  // namespace

// Stops at the first candidate byte or with fewer than eight bytes left; scan_unquoted finishes
// the rest.
void Tokenizer::skip_to_stop() noexcept {
    // Sixteen bytes at a time to the first byte that may end the field (then eight at a time);
    // the lowest hit is the first byte in memory on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    const auto delimiter = static_cast<unsigned char>(first_);
    const bool tabs = mode_ == Dialect::Mode::Whitespace;
#if defined(__SSE2__)
    const __m128i d = _mm_set1_epi8(static_cast<char>(delimiter));
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i hash = _mm_set1_epi8('#');
    // Without tabs this repeats the delimiter, so the extra comparison adds no hits.
    const __m128i tab = _mm_set1_epi8(tabs ? '\t' : static_cast<char>(delimiter));
    // Loading only when sixteen bytes remain keeps the read inside the region.
    while (end_ - pos_ >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + pos_));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, d), _mm_cmpeq_epi8(x, lf)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, hash)), _mm_cmpeq_epi8(x, tab)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            pos_ += static_cast<std::size_t>(std::countr_zero(mask));
            return;
        }
        pos_ += 16;
    }
#endif
    while (end_ - pos_ >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text_ + pos_, sizeof word);
        // The lowest hit stays exact after combining, since a false alarm in one term lies above a
        // true hit of that same term.
        std::uint64_t hits =
            bytes_equal(word, delimiter) | bytes_equal(word, '\n') | bytes_equal(word, '\r') | bytes_equal(word, '#');
        if (tabs) hits |= bytes_equal(word, '\t');
        if (hits != 0) {
            // Each hit is the top bit of its byte: a match at byte 2 sets bit 23, and 23 / 8 is 2.
            pos_ += static_cast<std::size_t>(std::countr_zero(hits)) / 8;
            return;
        }
        pos_ += 8;
    }
}

void Tokenizer::scan_unquoted() noexcept {
    if (mode_ != Dialect::Mode::Text) skip_to_stop();
    while (pos_ < end_) {
        const char c = text_[pos_];
        if (stops_[static_cast<unsigned char>(c)]) {
            // In text mode a first delimiter byte alone ends nothing: with "||", the field in
            // a|b||c is a|b.
            if (c != first_ || mode_ != Dialect::Mode::Text || at_delimiter()) return;
        }
        ++pos_;
    }
}

bool Tokenizer::read_field(Field& field) noexcept {
    if (pos_ < end_ && text_[pos_] == '"') return read_quoted(field);
    const std::size_t begin = pos_;
    // Spreadsheets write "#N/A" for a missing entry; it is a value here, not a comment.
    if (fields_ > 0 && pos_ < end_ && text_[pos_] == '#' && at_na_token()) pos_ += 4;
    scan_unquoted();
    field.text = view(text_, begin, pos_);
    return true;
}

bool Tokenizer::read_quoted(Field& field) noexcept {
    // The position of the opening quote is kept for the error report and for the raw view of an
    // escaped field.
    const std::size_t open = pos_++;
    while (true) {
        const void* q = std::memchr(text_ + pos_, '"', end_ - pos_);
        if (!q) {
            unterminated_at_ = open;
            pos_ = end_;
            return false;
        }
        pos_ = static_cast<std::size_t>(static_cast<const char*>(q) - text_) + 1;
        // A doubled quote is data, so the search resumes behind the pair; a single one closes the
        // field.
        if (pos_ < end_ && text_[pos_] == '"') {
            field.escaped = true;
            ++pos_;
            continue;
        }
        break;
    }
    const std::size_t close = pos_ - 1;
    // Consumes whatever follows the closing quote, so that next_row finds a delimiter, line end,
    // comment or region end at pos_.
    scan_unquoted();
    if (view(text_, close + 1, pos_).find_first_not_of(" \t") != std::string_view::npos) field.escaped = true;
    field.quoted = true;
    // An escaped field keeps its opening quote because unescape starts reading at index 1;
    // otherwise the view lies between the quotes and drops trailing blanks.
    field.text = field.escaped ? view(text_, open, pos_) : view(text_, open + 1, close);
    return true;
}

}  // namespace kaldex::csv
