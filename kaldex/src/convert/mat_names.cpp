// MAT names, MAT-compatible values and where MAT outputs go.
#include "convert/mat_names.h"
#include "convert/mat_outputs.h"
#include "convert/number_scalar.h"

#include <algorithm>
#include <cctype>
#include <locale>
#include <string_view>
#include <system_error>

#include "common/utf8.h"
#include "kaldex/convert.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/paths.h"

namespace kaldex {

namespace convert {

UniqueNames::UniqueNames(std::initializer_list<const char*> reserved) : taken_(reserved.begin(), reserved.end()) {}

// Counts requests per base and tries the next suffix until the set accepts the name. Asking for
// "a", "a" and "a_2" gives "a", "a_2" and "a_2_2", because the third request finds its plain form
// taken.
std::string UniqueNames::take(const std::string& base) {
    std::string name;
    do {
        // A base not seen before starts at 0, so its first request gets k = 1. Failed attempts
        // also raise the counter, so a later request does not try them again.
        const int k = ++requests_[base];
        name = k == 1 ? base : base + "_" + std::to_string(k);
    } while (!taken_.insert(name).second);
    return name;
}

}  // namespace convert

namespace {

namespace fs = std::filesystem;

/// Unicode letters and digits as the C.UTF-8 locale classifies them (ASCII only without it).
const std::ctype<wchar_t>& wide_ctype() {
    // Built once and kept for the life of the program, which the returned facet reference depends
    // on.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

/// The code point of the well-formed sequence at the start of text (length sets its byte count).
char32_t decode_utf8(std::string_view text, std::size_t length) {
    // Going through unsigned char keeps bytes above 0x7F from being sign-extended into wrong code
    // points.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (length == 1) return byte(0);
    // The shift strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F
    // for three and 0x07 for four. The bytes C3 A9 give 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = byte(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
    return cp;
}

bool has_mat_extension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".mat";
}

// Each struct level has its own set of names, so equal field names in different structs do not
// affect each other. Nested values come back here through _to_mat_compatible.
Struct safe_struct(const Struct& fields) {
    convert::UniqueNames names;
    Struct out;
    for (const auto& [name, value] : fields)
        out.insert_or_assign(names.take(_safe_mat_name(name)), _to_mat_compatible(value));
    return out;
}

}  // namespace

// Replaces each character other than a letter, digit or underscore with one underscore: "1st run"
// becomes "v_1st_run". Different inputs can give the same result, so callers pass it through
// UniqueNames.
std::string _safe_mat_name(const std::string& name) {
    // Decoding below assumes well-formed sequences, so broken input has to be repaired before the
    // loop starts.
    const std::string text = detail::is_valid_utf8(name) ? name : detail::repair_utf8(name);
    const std::ctype<wchar_t>& ctype = wide_ctype();
    std::string out;
    bool first_is_digit = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t invalid = 0;
        const std::size_t length = detail::utf8_sequence_length(std::string_view(text).substr(i), invalid);
        const auto ch = static_cast<wchar_t>(decode_utf8(std::string_view(text).substr(i), length));
        const bool keep = ch == L'_' || ctype.is(std::ctype_base::alnum, ch);
        // Every pass appends to out, so it is empty only for the first character, and the flag is
        // not changed afterwards.
        if (out.empty()) first_is_digit = keep && ctype.is(std::ctype_base::digit, ch);
        out += keep ? text.substr(i, length) : "_";
        i += length;
    }
    // Only empty input ends here, since a name made of symbols alone still yields underscores.
    if (out.empty()) return "unnamed";
    return first_is_digit ? "v_" + out : out;
}

// Converts recursively, so structs and lists are rebuilt with converted contents, while text and
// arrays pass through unchanged.
Value _to_mat_compatible(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Struct:
            return safe_struct(value.as_struct());
        case ValueKind::List: {
            std::vector<Value> items;
            for (const Value& item : value.as_list()) items.push_back(_to_mat_compatible(item));
            return Array::from_values(std::move(items));
        }
        case ValueKind::Bytes:
            return detail::repair_utf8(value.as_bytes().data);
        case ValueKind::Bool:
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Real:
        case ValueKind::Complex:
            // The result is dereferenced without a test, so number_scalar must return a value for
            // each of the five kinds listed here.
            return *convert::number_scalar(value);
        case ValueKind::Absent:
            // A missing value becomes empty text, so the field stays present in its struct.
            return std::string();
        case ValueKind::DateTime:
            return iso_datetime(value.as_datetime().ns);
        case ValueKind::Text:
        case ValueKind::Array:
            return value;
    }
    // Reached only by a kind that has no case above.
    return value;
}

// The suffix alone decides between file and folder, in either letter case; what exists on disk is
// not consulted. The folder is created here, so the returned path is ready for writing.
fs::path _resolve_mat_output_path(const fs::path& destination, const std::string& default_name) {
    if (has_mat_extension(destination)) {
        convert::make_folder(destination.parent_path());
        return destination;
    }
    convert::make_folder(destination);
    return destination / default_name;
}

fs::path _resolve_csv_mat_destination(const fs::path& csv_file, const fs::path& destination) {
    return _resolve_mat_output_path(destination, file_stem(csv_file) + ".mat");
}

fs::path _resolve_raw_signal_mat_destination(const fs::path& signal_file, const fs::path& destination) {
    return _resolve_mat_output_path(destination, file_stem(signal_file) + ".mat");
}

}  // namespace kaldex
