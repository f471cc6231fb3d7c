/*
 * Recognises Unicode white space and line breaks by comparing raw UTF-8 byte sequences, without
 * decoding code points. The two length functions each measure one character at an end of the text,
 * and trim repeats them until they return 0. LineReader::next scans on from pos_ and hands out
 * views into the text it was given, which must outlive them.
 */
#include "csv/text_lines.h"

#include <array>

namespace kaldex::csv {

namespace {

// Multi-byte white space: NEL, NBSP, OGHAM SPACE MARK, EN QUAD..HAIR SPACE, LS, PS, NNBSP,
// MMSP and IDEOGRAPHIC SPACE.
constexpr std::array<std::string_view, 19> WIDE_SPACES = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

constexpr bool is_ascii_space(unsigned char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r') || (c >= 0x1C && c <= 0x1F);
}

// Multi-byte line breaks: NEL, LS, PS.
constexpr std::array<std::string_view, 3> WIDE_BREAKS = {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};

// Unlike is_ascii_space this leaves out 0x1F, which is white space but ends no line.
constexpr bool is_ascii_break(unsigned char c) noexcept {
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || (c >= 0x1C && c <= 0x1E);
}

}  // namespace

std::size_t leading_space_length(std::string_view text) noexcept {
    if (text.empty()) return 0;
    if (is_ascii_space(static_cast<unsigned char>(text[0]))) return 1;
    for (std::string_view s : WIDE_SPACES) {
        if (text.substr(0, s.size()) == s) return s.size();
    }
    return 0;
}

std::size_t trailing_space_length(std::string_view text) noexcept {
    if (text.empty()) return 0;
    if (is_ascii_space(static_cast<unsigned char>(text.back()))) return 1;
    for (std::string_view s : WIDE_SPACES) {
        // The size check keeps the subtraction from wrapping round. In valid UTF-8 a match cannot
        // start inside another character, because the lead bytes 0xC2 and 0xE1 to 0xE3 never occur
        // as continuation bytes.
        if (text.size() >= s.size() && text.substr(text.size() - s.size()) == s) return s.size();
    }
    return 0;
}

std::string_view trim(std::string_view text) noexcept {
    while (std::size_t n = leading_space_length(text)) text.remove_prefix(n);
    while (std::size_t n = trailing_space_length(text)) text.remove_suffix(n);
    return text;
}

bool LineReader::next(std::string_view& line) noexcept {
    if (pos_ >= text_.size()) return false;
    for (std::size_t i = pos_; i < text_.size(); ++i) {
        const auto c = static_cast<unsigned char>(text_[i]);
        std::size_t break_length = 0;
        if (is_ascii_break(c)) {
            // CR LF counts as one break; taken singly, "a\r\nb" would give an empty line between
            // "a" and "b".
            break_length = (c == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ? 2 : 1;
        } else if (c == 0xC2 || c == 0xE2) {
            for (std::string_view b : WIDE_BREAKS) {
                if (text_.substr(i, b.size()) == b) break_length = b.size();
            }
        }
        if (break_length == 0) continue;
        line = text_.substr(pos_, i - pos_);
        pos_ = i + break_length;
        return true;
    }
    // The last line has no break: "a\nb" gives "a", then "b". "a\n" gives just "a", as pos_ has
    // then reached the end.
    line = text_.substr(pos_);
    pos_ = text_.size();
    return true;
}

}  // namespace kaldex::csv
