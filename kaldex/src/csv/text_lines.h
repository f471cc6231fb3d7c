#pragma once
// Lines and white space of UTF-8 text as the inspection sees them: every Unicode line break ends
// a line and every Unicode white-space character is trimmed.

#include <cstddef>
#include <string_view>

namespace kaldex::csv {

/// The byte length of the white-space character at the start of text, 0 when there is none.
std::size_t leading_space_length(std::string_view text) noexcept;
/// The byte length of the white-space character at the end of text, 0 when there is none.
std::size_t trailing_space_length(std::string_view text) noexcept;

/// text without leading and trailing white space.
std::string_view trim(std::string_view text) noexcept;

/// Walks text line by line; a line ends at LF, CR LF, CR, VT, FF, FS, GS, RS, NEL, LS or PS.
class LineReader {
  public:
    explicit LineReader(std::string_view text) noexcept : text_(text) {}
    /// The next line without its break; false when the text is used up.
    bool next(std::string_view& line) noexcept;

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace kaldex::csv
