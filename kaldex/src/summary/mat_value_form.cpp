/*
 * Writes one MAT value as a short text for a summary line. mat_value_form chooses the form by
 * kind, and arrays go through array_form, whose elements may lead back to mat_value_form when they
 * are cells holding values of their own. Lengths are limited in characters, array elements or
 * struct fields, depending on the kind.
 */
#include "summary/mat_value_form.h"

#include "kaldex/format.h"
#include "kaldex/sample_stats.h"
#include "mat/utf16.h"

namespace kaldex::detail {

namespace {

constexpr std::size_t MAX_TEXT_CHARS = 80;
constexpr std::size_t MAX_STRUCT_FIELDS = 12;

/// The first count characters (code points) of UTF-8 text, and whether anything was left out.
std::string first_characters(const std::string& text, std::size_t count, bool& cut) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // continuation byte
        // cut is set only on meeting a character beyond the first count, so a text of exactly
        // count characters is returned whole.
        if (chars++ == count) {
            cut = true;
            return text.substr(0, i);
        }
    }
    cut = false;
    return text;
}

std::string text_form(const std::string& text) {
    bool cut = false;
    std::string kept = first_characters(text, MAX_TEXT_CHARS, cut);
    // The first call tells whether the text fits; if not, it is cut again to leave room for the
    // dots. 80 characters stay as they are, while 100 become 77 and "...", again 80. The quotes
    // come on top.
    if (cut) kept = first_characters(text, MAX_TEXT_CHARS - 3, cut) + "...";
    return quoted(kept);
}

/// Min and max ignoring not-a-number entries, in "%.6g" (nan when nothing is left).
std::string extremes_form(const Array& array) {
    const SampleStats s = sample_stats(array);
    return " min=" + format_g(s.min) + " max=" + format_g(s.max);
}

std::string element_form(const Array& array, std::size_t i, std::size_t preview_length) {
    // Cell elements can be arrays or structs themselves: they get the same short form.
    if (is_generic(array.dtype())) return mat_value_form(array.at(i), preview_length);
    return display_element(array, i);
}

std::string array_form(const Array& array, std::size_t preview_length) {
    const std::string head =
        value_kind_name(ValueKind::Array) + " shape=" + shape_form(array.shape()) + " dtype=" + array.dtype_name();
    if (array.empty()) return head + " (empty)";
    // A single element is shown as a plain value, since extremes and a bracketed preview would
    // just repeat it.
    if (array.size() == 1) return head + " value=" + element_form(array, 0, preview_length);
    // Complex numbers have no order, so only integer and real arrays get extremes.
    const bool ordered = is_integer(array.dtype()) || is_floating(array.dtype());
    std::string preview;
    const std::size_t shown = std::min(preview_length, array.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (i) preview += ", ";
        preview += element_form(array, i, preview_length);
    }
    // Five elements with a preview of 3 end in ", ..."; a preview of 0 gives "[...]" with no
    // leading comma. An array shown in full gets no dots.
    if (array.size() > shown) preview += shown ? ", ..." : "...";
    return head + (ordered ? extremes_form(array) : "") + " [" + preview + "]";
}

std::string struct_form(const Struct& fields) {
    std::string names;
    std::size_t shown = 0;
    for (const auto& [name, value] : fields) {
        // Reached on the 13th field, so a struct of exactly 12 fields is listed without dots. The
        // field count printed in front is the full one.
        if (shown == MAX_STRUCT_FIELDS) {
            names += ", ...";
            break;
        }
        if (shown++) names += ", ";
        names += name;
    }
    return value_kind_name(ValueKind::Struct) + " with " + std::to_string(fields.size()) + " field(s): {" + names + "}";
}

std::string decoded_bytes(const std::string& bytes) {
    std::string text;
    // Bytes from 0x80 up take two bytes in UTF-8: E9 becomes C3 A9, so the quoted text is valid
    // UTF-8.
    for (unsigned char c : bytes) mat::append_utf8(text, c);  // Latin-1: each byte is its code point
    return text;
}

}  // namespace

std::string mat_value_form(const Value& value, std::size_t preview_length) {
    switch (value.kind()) {
        case ValueKind::Bytes:
            // Unlike text, bytes are written at full length.
            return quoted(decoded_bytes(value.as_bytes().data));
        case ValueKind::Text:
            return text_form(value.as_text());
        case ValueKind::Bool:
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Real:
        case ValueKind::Complex:
            return display(value);
        case ValueKind::Array:
            return array_form(value.as_array(), preview_length);
        case ValueKind::Struct:
            return struct_form(value.as_struct());
        case ValueKind::List:
            return value_kind_name(ValueKind::List) + " length=" + std::to_string(value.as_list().size());
        default: {
            bool cut = false;
            // cut is required by the call but not read: a display form over 80 characters ends
            // there without dots.
            return value_kind_name(value.kind()) + ": " + first_characters(display(value), MAX_TEXT_CHARS, cut);
        }
    }
}

std::string scalar_form(const Value& variable) {
    // Reads element 0, so an array passed here must not be empty. Going through the array keeps
    // its element type, and with it the precision.
    if (variable.is_array()) return display_element(variable.as_array(), 0);
    return display(variable);
}

}  // namespace kaldex::detail
