#pragma once
// The table tokenizer: splits a region of UTF-8 text into rows of fields. Quoted fields follow
// RFC 4180 (they may hold delimiters, doubled quotes and line breaks); "#" outside quotes starts
// a comment that runs to the end of the line; blanks after a delimiter are skipped; blank and
// comment-only lines give no row. Fields are views into the text, never copies.

#include <array>
#include <concepts>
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

class Tokenizer;

/// A sink that may take an unquoted field straight from the text: quick_field(index, begin,
/// end, tokenizer) reads a value from begin on and keeps it only when tokenizer.ends_field()
/// holds where the value stops; it returns that place, or null to have the field tokenized.
template <class Sink>
concept QuickSink = requires(Sink& sink, std::size_t j, const char* p, const Tokenizer& t) {
    { sink.quick_field(j, p, p, t) } -> std::same_as<const char*>;
};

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

    /// Whether an unquoted field that runs to p ends there, for a field whose bytes before p
    /// are all digits, signs, letters, dots, underscores or parentheses.
    bool ends_field(const char* p) const noexcept {
        return p == text_ + end_ || stops_[static_cast<unsigned char>(*p)];
    }

  private:
    template <class Sink>
    bool take_field(Sink& sink);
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
    char first_;  // the delimiter's first byte
    std::string delimiter_;
    std::array<bool, 256> stops_{};  // bytes that may end an unquoted field
    bool quick_ = false;             // no byte of a number may end a field: see ends_field
    std::size_t fields_ = 0;
    std::size_t row_begin_ = 0;
    std::size_t unterminated_at_ = 0;
};

inline bool Tokenizer::at_delimiter() const noexcept {
    if (text_[pos_] != first_) return false;
    if (mode_ == Dialect::Mode::Byte) return true;
    return end_ - pos_ >= delimiter_.size() && std::memcmp(text_ + pos_, delimiter_.data(), delimiter_.size()) == 0;
}

inline void Tokenizer::skip_blanks() noexcept {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (pos_ < end_ && blank(text_[pos_]) && !(mode_ != Dialect::Mode::Whitespace && at_delimiter())) ++pos_;
}

template <class Sink>
bool Tokenizer::take_field(Sink& sink) {
    if constexpr (QuickSink<Sink>) {
        if (quick_ && pos_ < end_) {
            if (const char* p = sink.quick_field(fields_, text_ + pos_, text_ + end_, *this)) {
                pos_ = static_cast<std::size_t>(p - text_);
                ++fields_;
                return true;
            }
        }
    }
    Field field;
    if (!read_field(field)) return false;
    sink.field(fields_++, field);
    return true;
}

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
            if (!take_field(sink)) return RowStatus::Unterminated;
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
