/*
 * Builds JSON by joining strings, with each helper returning one complete JSON value that its
 * caller can insert as it stands. Strings pass through text, which escapes them and replaces bytes
 * that are not UTF-8, and computed figures pass through number, which writes null for NaN and
 * infinities. Attribute values recurse through lists and structs, and arrays are written element
 * by element. The three object functions at the end return their object without a trailing
 * newline.
 */
#include "json_output.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "kaldex/format.h"

namespace kaldex::cli::json {

namespace {

/// The length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
std::size_t utf8_sequence(std::string_view s) {
    // Plain char may be signed, and the range tests below need values from 0 to 255. Reading byte
    // 0 requires a non-empty view, which the loop in text ensures.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) return 1;
    // The ranges leave out 0x80 to 0xBF, which are continuation bytes, 0xC0 and 0xC1, which could
    // start nothing but overlong forms, and 0xF5 upwards, which would pass U+10FFFF. The masks
    // keep the payload bits of the lead byte.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid; this test also keeps the loop below
    // inside the view.
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, the
        // euro sign.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by the sequence length. E0 80 80, for example, decodes to 0, below the
    // 0x800 that a three-byte form must reach, and is refused.
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return length;
}

// Declared ahead because value calls it and its definition comes later.
std::string array_elements(const Array& array);

/// An attribute value: texts, numbers, booleans, lists and structs as themselves; arrays as a
/// flat list of their elements in row-major order (a scalar array as its element); anything
/// else as its display text.
std::string value(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Absent:
            return "null";
        case ValueKind::Bool:
            return v.as_bool() ? "true" : "false";
        case ValueKind::Int:
            return plain(v.as_int());
        case ValueKind::UInt:
            return plain(v.as_uint());
        case ValueKind::Real:  // at the precision of its stored type, as the summaries show it
            return std::isfinite(v.as_real()) ? display(v) : "null";
        case ValueKind::Text:
            return text(v.as_text());
        case ValueKind::Array:
            return array_elements(v.as_array());
        case ValueKind::List: {
            std::string out = "[";
            // A length above 1 means an item already follows the bracket. This works as a comma
            // test because no item is written as an empty string.
            for (const Value& item : v.as_list()) out += (out.size() > 1 ? "," : "") + value(item);
            return out + "]";
        }
        case ValueKind::Struct: {
            std::string out = "{";
            for (const auto& [key, item] : v.as_struct())
                out += (out.size() > 1 ? "," : "") + text(key) + ":" + value(item);
            return out + "}";
        }
        default:
            return text(display(v));
    }
}

std::string element(const Array& array, std::size_t i) {
    // The display text is the starting point for every element type, so the output follows what
    // the display shows and not the raw stored bits.
    const std::string shown = display_element(array, i);
    const DType d = array.dtype();
    if (d == DType::Bool) return shown == "True" ? "true" : "false";
    if (is_integer(d)) return shown;
    // Parsing the text back lets number decide the final form; text that strtod reads as NaN or
    // infinity therefore becomes null.
    if (is_floating(d)) return number(std::strtod(shown.c_str(), nullptr));
    return text(shown);
}

std::string array_elements(const Array& array) {
    // An array without dimensions is written as a bare value, while a one-dimensional array of
    // length 1 keeps its brackets. A 2 by 3 array gives one flat list of six.
    if (array.ndim() == 0 && array.size() == 1) return element(array, 0);
    std::string out = "[";
    for (std::size_t i = 0; i < array.size(); ++i) out += (i ? "," : "") + element(array, i);
    return out + "]";
}

// A scalar has no dimensions and gives "[]".
std::string shape(const Shape& dims) {
    std::string out = "[";
    for (std::size_t i = 0; i < dims.size(); ++i) out += (i ? "," : "") + std::to_string(dims[i]);
    return out + "]";
}

}  // namespace

// Walks the text one character at a time, so that the result is a quoted, valid UTF-8 JSON string
// whatever bytes came in.
std::string text(std::string_view s) {
    std::string out = "\"";
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.front());
        const std::size_t length = utf8_sequence(s);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no UTF-8 character
            // Just one byte is dropped before trying again, so a valid character right after a bad
            // byte survives. A truncated E2 82 yields two replacement characters.
            s.remove_prefix(1);
            continue;
        }
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            // Multi-byte characters are copied whole and unescaped. Their lead byte is at least
            // 0xC2, so none of the tests above can match it.
            out.append(s.substr(0, length));
        }
        s.remove_prefix(length);
    }
    return out + "\"";
}

// JSON has no notation for NaN or infinity, hence null.
std::string number(double v) {
    return std::isfinite(v) ? plain(v) : "null";
}

std::string summary_object(const std::string& file, const tavrel::LoadedSignal& loaded) {
    return "{\"file\":" + text(file) + ",\"format\":" + text(loaded.format) + ",\"summary\":" + text(loaded.summary) +
           "}";
}

std::string channels_object(const std::string& file, const std::string& format,
                            const std::vector<ChannelFigures>& channels) {
    // Every entry of channels must hold a valid channel pointer, as it is dereferenced without a
    // test. A channel without a sampling rate gets a null "fs", so the key is present either way.
    std::string out = "{\"file\":" + text(file) + ",\"format\":" + text(format) + ",\"channels\":[";
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const ChannelFigures& c = channels[i];
        out += (i ? ",{" : "{");
        out += "\"name\":" + text(c.channel->name) + ",\"samples\":" + std::to_string(c.channel->n_samples) +
               ",\"dtype\":" + text(c.channel->dtype) + ",\"fs\":" + (c.channel->fs ? number(*c.channel->fs) : "null") +
               ",\"min\":" + number(c.min) + ",\"max\":" + number(c.max) + ",\"mean\":" + number(c.mean) + "}";
    }
    return out + "]}";
}

std::string listing_object(const std::string& file, const std::vector<Hdf5QuantityInfo>& datasets) {
    std::string out = "{\"file\":" + text(file) + ",\"datasets\":[";
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        const Hdf5QuantityInfo& q = datasets[i];
        out += (i ? ",{" : "{");
        // The attributes are wrapped as a struct so that value writes them as one nested object,
        // "{}" when there are none.
        out += "\"path\":" + text(q.path) + ",\"shape\":" + shape(q.shape) + ",\"dtype\":" + text(q.dtype) +
               ",\"attrs\":" + value(Value(Struct(q.attrs))) + "}";
    }
    return out + "]}";
}

}  // namespace kaldex::cli::json
