// Char matio variables: rows become texts, as MATLAB reads them.
#include <string>
#include <vector>

#include "kaldex/errors.h"
#include "mat/classic_values.h"
#include "mat/column_major.h"
#include "mat/utf16.h"

namespace kaldex::mat {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

/// UTF-8 bytes as characters; an invalid sequence becomes one replacement character.
std::vector<char32_t> decode_utf8(const unsigned char* p, std::size_t n) {
    std::vector<char32_t> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        // The lead byte tells the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte.
        const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        bool valid = len > 0 && i + len <= n;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // `valid` already includes the length check, so no byte past the end is read. For E2 82
        // AC, c goes from 2 to 0x82 to 0x20AC.
        for (std::size_t k = 1; valid && k < len; ++k) {
            valid = (p[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        out.push_back(valid ? c : REPLACEMENT);
        // After a bad sequence only one byte is passed over, so decoding resumes at the next
        // possible start: E2 82 41 gives two replacement characters and then A.
        i += valid ? len : 1;
    }
    return out;
}

// T must be unsigned: a signed type would turn byte 0xE9 into a huge value instead of character
// 0xE9. This is why signed storage types are read as unsigned ones too.
template <class T>
std::vector<char32_t> widen(const void* data, std::size_t n) {
    const T* p = static_cast<const T*>(data);
    return std::vector<char32_t>(p, p + n);
}

/// The characters of a char variable in MATLAB's column-major order.
std::vector<char32_t> characters(const matvar_t& var) {
    const std::size_t unit =
        var.data_type == MAT_T_UTF8 || var.data_type == MAT_T_UINT8 || var.data_type == MAT_T_INT8      ? 1
        : var.data_type == MAT_T_UTF16 || var.data_type == MAT_T_UINT16 || var.data_type == MAT_T_INT16 ? 2
        : var.data_type == MAT_T_UTF32 || var.data_type == MAT_T_UINT32                                 ? 4
                                                                                                        : 0;
    if (unit == 0) fail_variable(var, "unsupported character type " + std::to_string(var.data_type));
    // Rounds down, so a trailing partial unit is ignored. For UTF-8 this counts bytes, and the
    // decoded text may be shorter.
    const std::size_t n = var.nbytes / unit;
    if (!var.data && n > 0) fail_variable(var, "char data missing");
    switch (var.data_type) {
        case MAT_T_UTF8:
            return decode_utf8(static_cast<const unsigned char*>(var.data), var.nbytes);
        case MAT_T_UINT8:
        case MAT_T_INT8:
            return widen<unsigned char>(var.data, n);  // level 4 and Latin-1 text
        case MAT_T_UTF32:
        case MAT_T_UINT32:
            return widen<char32_t>(var.data, n);
        default:
            break;
    }
    // Only the 16-bit types get here. Surrogates stay as two units, because each one fills a place
    // of its own in MATLAB's dimensions.
    return widen<char16_t>(var.data, n);
}

/// Texts of UTF-16 code units (MATLAB's chars) with surrogate pairs joined.
std::string text_of(const std::vector<char32_t>& chars, const std::vector<std::size_t>& positions) {
    // Pairs are sought along `positions`, not in memory: in a char matrix the two halves of a pair
    // lie a whole column apart.
    std::string out;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        char32_t c = chars[positions[k]];
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < positions.size()) {
            const char32_t low = chars[positions[k + 1]];
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The low half is then
                // skipped; a half without its partner is passed on alone.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++k;
            }
        }
        append_utf8(out, c);
    }
    return out;
}

}  // namespace

Value char_value(const matvar_t& var) {
    const Shape dims = matvar_dims(var);
    const std::size_t count = element_count(dims);
    if (count == 0) return empty_value();
    std::vector<char32_t> chars = characters(var);
    // For example, C3 A9 with dimensions 1×2 decodes to one character for a count of 2. Past this
    // point there is a character for each position computed below.
    if (chars.size() < count || dims.size() < 2) {
        // Multi-byte text whose dimensions count bytes: one text of what there is.
        std::vector<std::size_t> all(chars.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        return Value(text_of(chars, all));
    }
    // Texts run along the last dimension; the others index them (a char matrix gives its rows).
    const Shape text_dims(dims.begin(), dims.end() - 1);
    // For a 2×3 char matrix the length is 3 and the stride 2, so the rows read positions 0, 2, 4
    // and 1, 3, 5.
    const std::size_t length = dims.back();
    const std::size_t stride = element_count(text_dims);
    const std::vector<std::size_t> order = column_major_order(text_dims);
    TextVectorBuilder builder;
    std::vector<std::size_t> positions(length);
    std::string single;
    for (std::size_t t : order) {
        for (std::size_t j = 0; j < length; ++j) positions[j] = t + j * stride;
        single = text_of(chars, positions);
        builder.push(single);
    }
    // A single row becomes a plain text; `single` then holds the only one built.
    if (order.size() == 1) return Value(single);
    return Value(builder.finish(DType::Text, squeezed(text_dims)));
}

}  // namespace kaldex::mat
