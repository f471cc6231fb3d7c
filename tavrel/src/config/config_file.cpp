// The configuration file: the record as a flat mapping and back, the file layout, reading and
// writing.
#include "config/config_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <system_error>
#include <variant>

#include "config/folders.h"
#include "kaldex/errors.h"
#include "kaldex/format.h"
#include "kaldex/output_file.h"

namespace tavrel {

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

using Member = std::variant<bool AppConfig::*, int AppConfig::*, long long AppConfig::*, double AppConfig::*,
                            std::string AppConfig::*, std::vector<std::string> AppConfig::*, ColorMap AppConfig::*>;

// Ties a mapping key to its AppConfig member. to_mapping and from_mapping both walk this table, so
// a setting without an entry is neither loaded nor kept by mapping_copy. A new kind of member
// needs a Member alternative and a convert overload.
struct Field {
    const char* name;
    Member member;
};

// Every field in declaration order: the keys of the flat mapping.
const Field FIELDS[] = {
    {"config_version", &AppConfig::config_version},
    {"last_open_dir", &AppConfig::last_open_dir},
    {"last_config_path", &AppConfig::last_config_path},
    {"last_config_dir", &AppConfig::last_config_dir},
    {"last_export_dir", &AppConfig::last_export_dir},
    {"recent_files", &AppConfig::recent_files},
    {"signals_dir", &AppConfig::signals_dir},
    {"configuration_dir", &AppConfig::configuration_dir},
    {"images_dir", &AppConfig::images_dir},
    {"last_raw_fs", &AppConfig::last_raw_fs},
    {"last_raw_dtype", &AppConfig::last_raw_dtype},
    {"open_file_filter", &AppConfig::open_file_filter},
    {"pen_width", &AppConfig::pen_width},
    {"trace_colors", &AppConfig::trace_colors},
    {"grid", &AppConfig::grid},
    {"grid_alpha", &AppConfig::grid_alpha},
    {"marker_size", &AppConfig::marker_size},
    {"antialias", &AppConfig::antialias},
    {"system_colors", &AppConfig::system_colors},
    {"n", &AppConfig::n},
    {"advance_percent", &AppConfig::advance_percent},
    {"slide_hops_per_s", &AppConfig::slide_hops_per_s},
    {"gain_percent", &AppConfig::gain_percent},
    {"auto_range", &AppConfig::auto_range},
    {"overlay", &AppConfig::overlay},
    {"show_time", &AppConfig::show_time},
    {"discrete_waveform", &AppConfig::discrete_waveform},
    {"discrete_dft", &AppConfig::discrete_dft},
    {"freq_axis", &AppConfig::freq_axis},
    {"dft_window", &AppConfig::dft_window},
    {"plot_width", &AppConfig::plot_width},
    {"plot_height", &AppConfig::plot_height},
};

// The file's groups, each with its keys in file order.
constexpr const char* PARAMETER_KEYS[] = {"signals_dir",     "configuration_dir", "images_dir",        "last_raw_fs",
                                          "last_raw_dtype",  "pen_width",         "trace_colors",      "grid",
                                          "grid_alpha",      "marker_size",       "antialias",         "n",
                                          "advance_percent", "slide_hops_per_s",  "gain_percent",      "auto_range",
                                          "overlay",         "show_time",         "discrete_waveform", "discrete_dft",
                                          "freq_axis",       "dft_window",        "plot_width",        "plot_height"};
// group looks keys up with at(), which throws for a missing one, so each key here must also be in
// FIELDS. config_version and system_colors are in neither list because configuration_text writes
// them at the top level; any other field must be in one list to reach the file.
constexpr const char* SESSION_KEYS[] = {"last_open_dir",   "last_config_path", "last_config_dir",
                                        "last_export_dir", "recent_files",     "open_file_filter"};

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t MAX_FILE_SIZE = 64u << 20;

// --- Conversion by the kind of the field -------------------------------------------------------

bool truth_of(const Json& v) {
    // Numbers are true unless zero, texts and containers unless empty, and null is false. The
    // words of a text are not looked at, so "false" gives true just as "on" does.
    switch (v.type()) {
        case Json::value_t::boolean:
            return v.get<bool>();
        case Json::value_t::number_integer:
            return v.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return v.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return v.get<double>() != 0.0;
        case Json::value_t::string:
            return !v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
            return !v.empty();
        default:
            return false;
    }
}

/// A leading "+" is allowed as well as "-"; from_chars takes only the latter.
std::string_view without_plus(std::string_view s) {
    // The plus is dropped only when no second sign follows: "+5" becomes "5", while "+-5" stays
    // whole and from_chars then refuses it instead of reading -5.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

std::optional<long long> integer_of_text(const std::string& text) {
    const std::string t = trim_blanks(text);
    const std::string_view s = without_plus(t);
    if (s.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up: "12.5" stops at the point and gives nothing.
    if (end != s.data() + s.size()) return std::nullopt;
    // On overflow from_chars still moves past all the digits but leaves value unchanged, so the
    // sign picks the limit: "-99999999999999999999" gives the smallest long long.
    if (error == std::errc::result_out_of_range)
        return s[0] == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return error == std::errc() ? std::optional(value) : std::nullopt;
}

/// Special values (infinities, not-a-number) are refused: no setting has a use for them.
std::optional<double> real_of_text(const std::string& text) {
    const std::string t = trim_blanks(text);
    const std::string_view s = without_plus(t);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars accepts "inf" and "nan" without an error, hence the isfinite test; "1e999"
    // already fails as out of range.
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Casting a real outside the range of long long is undefined, so both ends are cut off first: 1e30
// gives the largest value, -1e30 the smallest, and -2.9 becomes -2.
long long saturated(double x) {
    constexpr double limit = 9223372036854775807.0;  // 2^63, the first real past the range
    if (x >= limit) return std::numeric_limits<long long>::max();
    if (x <= -limit) return std::numeric_limits<long long>::min();
    return static_cast<long long>(x);  // truncates toward zero
}

// The parser stores 1024 as unsigned and -5 as signed, so ordinary settings arrive through both
// cases. Null, arrays and objects give nothing, which lets convert keep the default.
std::optional<long long> integer_of(const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_integer:
            return v.get<std::int64_t>();
        case Json::value_t::number_unsigned:
            return static_cast<long long>(
                std::min<std::uint64_t>(v.get<std::uint64_t>(), std::numeric_limits<long long>::max()));
        case Json::value_t::number_float:
            return saturated(v.get<double>());
        case Json::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Json::value_t::string:
            return integer_of_text(v.get_ref<const std::string&>());
        default:
            return std::nullopt;
    }
}

// Accepts numbers of all kinds, booleans as 1 or 0, and texts such as "2.5"; null, arrays and
// objects give nothing.
std::optional<double> real_of(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) return real_of_text(v.get_ref<const std::string&>());
    return std::nullopt;
}

/// Texts as they are, numbers in decimal, anything else but null as its JSON text.
std::optional<std::string> text_of(const Json& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_float()) return kaldex::plain(v.get<double>());
    // Invalid UTF-8 is replaced here, where dump would otherwise throw.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Null elements are dropped and the others keep their order: ["a", null, 3] gives "a" and "3".
std::vector<std::string> texts_of(const Json& array) {
    std::vector<std::string> texts;
    for (const Json& element : array)
        if (auto text = text_of(element)) texts.push_back(std::move(*text));
    return texts;
}

void convert(bool& field, const Json& v) {
    // Unlike the number and text converters this one assigns in every case, so a null in the file
    // switches the setting off instead of keeping its default.
    field = truth_of(v);
}

// bool would fit this template too, but overload resolution prefers the plain bool function. The
// result is clamped to the field's own type: 3000000000 for plot_width becomes 2147483647.
template <class Integer>
void convert(Integer& field, const Json& v) requires std::is_integral_v<Integer> {
    if (const auto value = integer_of(v))
        field = static_cast<Integer>(
            std::clamp<long long>(*value, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

void convert(double& field, const Json& v) {
    if (const auto value = real_of(v)) field = *value;
}

// text_of returns a text for every string and number, so the dereference cannot meet an empty
// optional. A number is accepted: 7 becomes "7".
void convert(std::string& field, const Json& v) {
    // A value of another kind keeps the default rather than inventing a text for it.
    if (v.is_string() || v.is_number()) field = *text_of(v);
}

void convert(std::vector<std::string>& field, const Json& v) {
    // An empty array does empty the list, while a value that is no array leaves it as it was.
    if (v.is_array()) field = texts_of(v);
}

void convert(ColorMap& field, const Json& v) {
    // The given colours are collected first and then passed through merge_colors as a whole. A
    // value that is no object leaves the map empty, and the field becomes the merge of nothing.
    ColorMap given;
    if (v.is_object())
        for (const auto& [role, color] : v.items())
            if (auto text = text_of(color)) given.insert_or_assign(role, std::move(*text));
    field = merge_colors(given);
}

// Case is ignored, so "INDEX" gives "index"; a text that matches no axis name, such as "khz",
// falls back to "hz".
std::string normalized_freq_axis(const std::string& text) {
    std::string t = trim_blanks(text);
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view name : {FREQ_AXIS_HZ, FREQ_AXIS_INDEX, FREQ_AXIS_NORMALIZED})
        if (t == name) return t;
    return std::string(FREQ_AXIS_HZ);
}

Json json_of(const ColorMap& colors) {
    // A default Json is null; starting from an object makes an empty map come out as {}.
    Json object = Json::object();
    for (const auto& [role, color] : colors) object[role] = color;
    return object;
}

// --- Writing ----------------------------------------------------------------------------------

void write_json(std::string& out, const Json& v, int depth);

// Writes an object or array with one member per line, two spaces per level: at depth 0 the members
// are indented by 2 and the closing bracket by 0. It and write_json call each other for nested
// values.
void write_members(std::string& out, const Json& v, int depth, char open, char close) {
    if (v.empty()) {
        out += open;
        out += close;
        return;
    }
    out += open;
    out += '\n';
    std::size_t left = v.size();
    for (auto it = v.begin(); it != v.end(); ++it) {
        out.append(2 * (depth + 1), ' ');
        if (v.is_object()) {
            // Dumping the key as a JSON string adds the quotes and escapes.
            out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
            out += ": ";
        }
        write_json(out, *it, depth + 1);
        // Counts down the members still to come, so the last one gets no comma.
        if (--left) out += ',';
        out += '\n';
    }
    out.append(2 * depth, ' ');
    out += close;
}

void write_json(std::string& out, const Json& v, int depth) {
    if (v.is_object()) return write_members(out, v, depth, '{', '}');
    if (v.is_array()) return write_members(out, v, depth, '[', ']');
    if (v.is_number_float()) {
        const double x = v.get<double>();
        // JSON has no infinity or not-a-number. The null written instead is ignored by convert for
        // reals, so such a setting loads as its default.
        out += std::isfinite(x) ? kaldex::plain(x) : "null";
        return;
    }
    out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The result follows the order of keys, because ordered_json keeps insertion order.
Json group(const Json& mapping, std::span<const char* const> keys) {
    Json object = Json::object();
    for (const char* key : keys) object[key] = mapping.at(key);
    return object;
}

// --- Reading ----------------------------------------------------------------------------------

[[noreturn]] void fail_read(const fs::path& path, const std::string& reason) {
    kaldex::fail(kaldex::ErrorKind::IO, "Cannot read " + path.string() + ": " + reason);
}

std::string file_text(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) fail_read(path, ec.message());
    if (fs::is_directory(status)) fail_read(path, std::make_error_code(std::errc::is_a_directory).message());
    // Opening a pipe or a device could block or never reach an end, so only regular files are
    // read.
    if (!fs::is_regular_file(status)) fail_read(path, "not a regular file");
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) fail_read(path, ec.message());
    // Checked before reading, so a file above 64 MiB is never brought into memory.
    if (size > MAX_FILE_SIZE) fail_read(path, "too large for a configuration file");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_read(path, std::generic_category().message(errno));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail_read(path, std::generic_category().message(errno));
    return text;
}

Json parsed(const std::string& text) {
    // The parser would skip a byte-order mark; a configuration file must not have one.
    if (text.starts_with("\xEF\xBB\xBF"))
        kaldex::fail(kaldex::ErrorKind::Format, "Invalid JSON: unexpected UTF-8 byte-order mark at the start");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string message = e.what();
        // Cuts the library's own prefix: "[json.exception.parse_error.101] parse error at ..." is
        // reported from "parse error" on.
        if (const auto end = message.find("] "); message.starts_with("[json.exception.") && end != std::string::npos)
            message.erase(0, end + 2);
        kaldex::fail(kaldex::ErrorKind::Format, "Invalid JSON: " + message);
    }
}

}  // namespace

// Each member pointer is applied to this record, and the type of the value decides how it is
// stored. The result is flat; only configuration_text arranges it in groups.
Json AppConfig::to_mapping() const {
    Json mapping = Json::object();
    for (const Field& f : FIELDS) {
        std::visit(
            [&](auto member) {
                const auto& value = this->*member;
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, ColorMap>) {
                    // An empty map means every role at its default; a copy keeps it empty.
                    if (!value.empty()) mapping[f.name] = json_of(value);
                } else {
                    mapping[f.name] = value;
                }
            },
            f.member);
    }
    return mapping;
}

// Starts from the defaults and overwrites only what the mapping holds, so missing keys keep their
// default and unknown keys are ignored. A mapping that is no object gives a plain default record.
AppConfig AppConfig::from_mapping(const Json& data) {
    AppConfig config;
    if (!data.is_object()) return config;
    for (const Field& f : FIELDS) {
        const auto it = data.find(f.name);
        if (it == data.end()) continue;
        // The member's type picks the convert overload, whatever kind of JSON value was found.
        std::visit([&](auto member) { convert(config.*member, *it); }, f.member);
    }
    // Channels take colours modulo the list length, so the list must not be empty; [] or [null] in
    // the file would leave it so.
    if (config.trace_colors.empty()) config.trace_colors = default_trace_colors();
    config.freq_axis = normalized_freq_axis(config.freq_axis);
    return config;
}

// Flattens the layouts into one mapping before converting. Later sources win: top-level keys come
// first, then "parameters", then "session", so n = 512 at the top and n = 2048 in "parameters"
// gives 2048.
AppConfig AppConfig::from_file_data(const Json& data) {
    if (!data.is_object())
        kaldex::fail(kaldex::ErrorKind::InvalidValue, "Configuration file must contain a JSON object.");
    Json flat = Json::object();
    for (const auto& [key, value] : data.items())
        if (key != "parameters" && key != "session") flat[key] = value;
    for (const char* group_name : {"parameters", "session"}) {
        const auto it = data.find(group_name);
        // A group that is missing or is no object is skipped, and its settings keep their defaults
        // unless given elsewhere.
        if (it == data.end() || !it->is_object()) continue;
        for (const auto& [key, value] : it->items()) flat[key] = value;
    }
    AppConfig config = from_mapping(flat);
    // Runs last because it works on the converted fields; save applies the same rules before
    // writing.
    apply_folder_parameters(config);
    return config;
}

// Reading, parsing and building report their failures through kaldex::fail, so a record is
// returned only when all three succeed.
AppConfig AppConfig::load(const fs::path& path) {
    return from_file_data(parsed(file_text(path)));
}

// Not const: the folder rules are applied to this record itself, so the caller's settings can
// change and match what is written.
void AppConfig::save(const fs::path& path) {
    apply_folder_parameters(*this);
    // A bare file name has an empty parent and needs no folder. Existing folders are not an error
    // for create_directories.
    if (const fs::path parent = path.parent_path(); !parent.empty()) {
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) kaldex::fail(kaldex::ErrorKind::IO, "Cannot create folder " + parent.string() + ": " + ec.message());
    }
    // The text is complete before the output is opened, so a failure while building it does not
    // touch the file.
    const std::string text = configuration_text(*this);
    kaldex::OutputFile out(path);
    // The old version is replaced only at commit, so a write that fails before it leaves that
    // version in place.
    out.write(text.data(), text.size());
    out.commit();
}

// Puts the version and colours at the top level and the other settings in two groups, the layout
// that from_file_data flattens again.
std::string configuration_text(const AppConfig& config) {
    const Json mapping = config.to_mapping();
    Json document = Json::object();
    document["config_version"] = config.config_version;
    // Taken from the record, not from mapping, because to_mapping leaves out an empty colour map.
    document["system_colors"] = json_of(merge_colors(config.system_colors));
    document["parameters"] = group(mapping, PARAMETER_KEYS);
    document["session"] = group(mapping, SESSION_KEYS);
    std::string text;
    write_json(text, document, 0);
    return text;
}

// The copy passes through the converters, so it can differ from a plain assignment: an unknown
// freq_axis becomes "hz" and an empty trace_colors the default list.
AppConfig mapping_copy(const AppConfig& config) {
    return AppConfig::from_mapping(config.to_mapping());
}

// Chooses the path a file dialog starts from. The last file is offered again only if it lies
// directly in the current configuration folder; otherwise the result is name inside that folder.
// The folder rules are applied to the caller's record first.
std::string configuration_file_start(AppConfig& config, std::string_view name) {
    apply_folder_parameters(config);
    const std::string folder = resolved_folder(config.configuration_dir);
    if (!trim_blanks(config.last_config_path).empty()) {
        std::error_code ec;  // a folder that cannot be compared is not the same folder
        const fs::path parent = fs::path(trim_blanks(config.last_config_path)).parent_path();
        // equivalent compares the folders on disk, not their spelling, so a path through a
        // symbolic link still matches. A last path without a folder gives an empty parent, which
        // fails the comparison and leads to the default name.
        if (fs::equivalent(parent, folder, ec) && !ec) return config.last_config_path;
    }
    return (fs::path(folder) / name).string();
}

}  // namespace tavrel
