#pragma once
// A file's contents as UTF-8 text: mapped in place when it already is valid UTF-8, decoded (and
// repaired) into memory otherwise.

#include <filesystem>
#include <string>
#include <string_view>

#include "csv/mapped_file.h"

namespace kaldex::csv {

class FileText {
  public:
    /// Reads path in the named encoding (utf-8, latin-1, cp1252, utf-16 with or without its
    /// byte-order mark, or any name iconv knows); a leading byte-order mark is dropped. With
    /// check_utf8 false, UTF-8 is mapped unchecked, for a reader that checks it on its own scan
    /// (see checked and repair).
    FileText(const std::filesystem::path& path, const std::string& encoding, bool check_utf8 = true);
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;

    std::string_view text() const noexcept { return text_; }
    /// Whether the text is known to be valid UTF-8.
    bool checked() const noexcept { return checked_; }
    /// Checks the text, repairing it (into memory) when it is no valid UTF-8; then checked().
    /// Returns whether it changed.
    bool repair();
    /// Gives back the memory of text()[begin, end) once it has been parsed, where the text is the
    /// mapped file itself (a decoded copy keeps its memory).
    void release(std::size_t begin, std::size_t end) const noexcept;

  private:
    MappedFile file_;
    std::string decoded_;
    std::string_view text_;
    bool checked_ = true;
};

/// Decodes bytes of the named encoding to UTF-8 (undecodable bytes as U+FFFD), into owned when a
/// copy is needed; the result views either the bytes or owned.
std::string_view decode_text(std::string_view bytes, const std::string& encoding, std::string& owned);

}  // namespace kaldex::csv
