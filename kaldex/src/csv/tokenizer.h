#pragma once
// The table tokenizer: splits a region of UTF-8 text into rows of fields. Quoted fields follow
// RFC 4180 (they may hold delimiters, doubled quotes and line breaks); "#" outside quotes starts
// a comment that runs to the end of the line; blanks after a delimiter are skipped; blank and
// comment-only lines give no row. Fields are views into the text, never copies.

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kaldex::csv {

/// How fields are separated: one byte, a longer text, or runs of blanks (the whitespace mode).
struct Dialect {
    enum class Mode : unsigned char { Byte, Text, Whitespace };
    Mode mode = Mode::Byte;
    std::string delimiter = ",";
};

/// The dialect of a delimiter text (WHITESPACE_DELIMITER selects the whitespace mode).
Dialect make_dialect(const std::string& delimiter);

struct Field {
    /// The value, or with escaped the raw field from its opening quote on (see unescape).
    std::string_view text;
    bool quoted = false;
    /// Doubled quotes inside, or text after the closing quote: the value needs unescape(text).
    bool escaped = false;
};

/// The value of a raw quoted field: doubled quotes read as one, text after the closing quote
/// appended unless it is only blanks.
std::string unescape(std::string_view raw);

enum class RowStatus : unsigned char { Row, End, Unterminated };

/// The line number (from 1) of a byte offset: LF, CR LF and CR each end a line.
std::size_t line_number_at(std::string_view text, std::size_t offset) noexcept;

class Tokenizer {
public:
    /// Tokenizes text[begin, end); begin must be the start of a row.
    Tokenizer(std::string_view text, const Dialect& dialect, std::size_t begin, std::size_t end);

    /// Reads the next row, calling sink.field(index, field) for each of its fields. Unterminated
    /// means a quoted field runs past the region's end (see unterminated_at).
    template <class Sink>
    RowStatus next_row(Sink& sink);

    std::size_t fields() const noexcept { return fields_; }
    std::size_t row_begin() const noexcept { return row_begin_; }
    std::size_t position() const noexcept { return pos_; }
    std::size_t unterminated_at() const noexcept { return unterminated_at_; }

private:
    bool at_delimiter() const noexcept;
    bool at_line_end() const noexcept { return text_[pos_] == '\n' || text_[pos_] == '\r'; }
    bool at_na_token() const noexcept;
    void skip_blanks() noexcept;
    void skip_line() noexcept;
    void skip_to_stop() noexcept;
    void scan_unquoted() noexcept;
    bool read_field(Field& field) noexcept;
    bool read_quoted(Field& field) noexcept;

    const char* text_;
    std::size_t pos_;
    std::size_t end_;
    Dialect::Mode mode_;
    char first_;              // the delimiter's first byte
    std::string delimiter_;
    std::array<bool, 256> stops_{};  // bytes that may end an unquoted field
    std::size_t fields_ = 0;
    std::size_t row_begin_ = 0;
    std::size_t unterminated_at_ = 0;
};

template <class Sink>
RowStatus Tokenizer::next_row(Sink& sink) {
    while (true) {
        fields_ = 0;
        row_begin_ = pos_;
        skip_blanks();
        if (pos_ >= end_) return RowStatus::End;
        if (at_line_end() || text_[pos_] == '#') {  // a blank or comment line
            skip_line();
            continue;
        }
        while (true) {
            Field field;
            if (!read_field(field)) return RowStatus::Unterminated;
            sink.field(fields_++, field);
            if (pos_ >= end_) return RowStatus::Row;
            if (mode_ == Dialect::Mode::Whitespace) {
                skip_blanks();
                if (pos_ < end_ && !at_line_end() && text_[pos_] != '#') continue;
            } else if (at_delimiter()) {
                pos_ += delimiter_.size();
                skip_blanks();
                continue;
            }
            skip_line();
            return RowStatus::Row;
        }
    }
}

}  // namespace kaldex::csv
