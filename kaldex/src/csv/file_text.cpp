/*
 * Turns a file's bytes into UTF-8 text, in place or as a decoded copy. decode_text picks the route
 * from the normalized encoding name: valid UTF-8 stays a view of the input, while repaired or
 * converted text goes into the caller's owned string, which must then outlive the view. FileText
 * applies this to its mapping, so text_ points either into file_ or into decoded_. UTF-8 taken
 * unchecked stays so until repair is called.
 */
#include "csv/file_text.h"

#include <algorithm>
#include <cctype>

#include "common/utf8.h"
#include "csv/iconv_decoder.h"

namespace kaldex::csv {

using detail::is_valid_utf8;
using detail::repair_utf8;
using detail::UTF8_BOM;

namespace {

/// Lower case with underscores as hyphens, so that "UTF_8" and "utf-8" name the same thing.
std::string normalized(std::string name) {
    // The parameter is an unsigned char because tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return c == '_' ? '-' : static_cast<char>(std::tolower(c)); });
    return name;
}

bool is_utf8_name(const std::string& n) {
    return n == "utf-8" || n == "utf8" || n == "utf-8-sig" || n == "utf8-sig";
}

bool is_utf16_name(const std::string& n) {
    return n == "utf-16" || n == "utf16";
}

// Names not listed here pass on in the caller's spelling, and iconv decides whether it knows them.
std::string iconv_name_of(const std::string& n, const std::string& given) {
    if (n == "latin-1" || n == "latin1" || n == "iso-8859-1" || n == "iso8859-1" || n == "l1") return "ISO-8859-1";
    if (n == "cp1252" || n == "windows-1252") return "CP1252";
    return given;
}

// Tests prefixes, so names that state a byte order count too: "UTF-16LE" gives 2.
std::size_t unit_size_of(const std::string& iconv_name) {
    const std::string n = normalized(iconv_name);
    if (n.rfind("utf-16", 0) == 0 || n.rfind("ucs-2", 0) == 0) return 2;
    if (n.rfind("utf-32", 0) == 0 || n.rfind("ucs-4", 0) == 0) return 4;
    return 1;
}

std::string_view without_prefix(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix ? text.substr(prefix.size()) : text;
}

std::string_view decode_utf8(std::string_view bytes, std::string& owned) {
    bytes = without_prefix(bytes, UTF8_BOM);
    if (is_valid_utf8(bytes)) return bytes;
    owned = repair_utf8(bytes);
    return owned;
}

/// UTF-16 follows its byte-order mark; without one it is little-endian, as Windows writes it.
std::string_view decode_utf16(std::string_view bytes, const std::string& given, std::string& owned) {
    std::string iconv_name = "UTF-16LE";
    // The mark is cut off because a conversion with a stated byte order would carry it into the
    // text as U+FEFF.
    if (bytes.substr(0, 2) == "\xFE\xFF") {
        iconv_name = "UTF-16BE";
        bytes.remove_prefix(2);
    } else if (bytes.substr(0, 2) == "\xFF\xFE") {
        bytes.remove_prefix(2);
    }
    IconvDecoder decoder(iconv_name, given);
    owned = decoder.decode(bytes, 2);
    return owned;
}

}  // namespace

std::string_view decode_text(std::string_view bytes, const std::string& encoding, std::string& owned) {
    const std::string n = normalized(encoding);
    if (is_utf8_name(n)) return decode_utf8(bytes, owned);
    if (is_utf16_name(n)) return decode_utf16(bytes, encoding, owned);
    const std::string iconv_name = iconv_name_of(n, encoding);
    IconvDecoder decoder(iconv_name, encoding);
    owned = decoder.decode(bytes, unit_size_of(iconv_name));
    // A mark in the input, such as that of a "utf-16le" text, comes out of the conversion as the
    // UTF-8 one.
    return without_prefix(owned, UTF8_BOM);
}

FileText::FileText(const std::filesystem::path& path, const std::string& encoding, bool check_utf8) : file_(path) {
    if (!check_utf8 && is_utf8_name(normalized(encoding))) {
        text_ = without_prefix(file_.bytes(), UTF8_BOM);
        checked_ = false;
        return;
    }
    text_ = decode_text(file_.bytes(), encoding, decoded_);
}

bool FileText::repair() {
    if (checked_) return false;
    checked_ = true;
    if (is_valid_utf8(text_)) return false;
    // text_ still views the mapping here, since checked_ is false only on the undecoded path, so
    // filling decoded_ does not overwrite its own source.
    decoded_ = repair_utf8(text_);
    text_ = decoded_;
    return true;
}

void FileText::release(std::size_t begin, std::size_t end) const noexcept {
    const std::string_view mapped = file_.bytes();
    // Offsets into a decoded copy say nothing about the file's pages, so a text outside the
    // mapping releases nothing.
    if (mapped.empty() || text_.data() < mapped.data() || text_.data() >= mapped.data() + mapped.size()) return;
    const auto skipped = static_cast<std::size_t>(text_.data() - mapped.data());  // a byte-order mark
    // Text offsets become file offsets: after a three-byte mark, release(0, 100) covers file bytes
    // 3 up to 103.
    file_.release(skipped + begin, skipped + end);
}

}  // namespace kaldex::csv
