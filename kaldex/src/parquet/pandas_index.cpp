/*
 * Finds out from the "pandas" metadata entry which columns form the table's index. The entry's
 * JSON is parsed without exceptions, and each element of "index_columns" becomes one declaration:
 * a string names a stored column, whose own name is looked up under "columns", and an object of
 * kind "range" carries its bounds directly. JSON of an unexpected shape yields absent values,
 * defaults or an empty result instead of an error.
 */
#include "parquet/pandas_index.h"

#include <nlohmann/json.hpp>

namespace kaldex::detail {

namespace {

using Json = nlohmann::json;

// A missing key and a value that is not a string, such as a JSON null for an unnamed index, give
// the same result.
std::optional<std::string> text_or_absent(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::int64_t integer_or(const Json& j, const char* key, std::int64_t fallback) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

/// The index's own name: the "name" of the column entry whose "field_name" is the stored column.
std::optional<std::string> declared_name(const Json& doc, const std::string& field_name) {
    const auto columns = doc.find("columns");
    if (columns == doc.end() || !columns->is_array()) return std::nullopt;
    for (const Json& c : *columns) {
        // An absent "field_name" compares unequal to every string, so such entries are passed
        // over.
        if (c.is_object() && text_or_absent(c, "field_name") == field_name) return text_or_absent(c, "name");
    }
    return std::nullopt;
}

}  // namespace

std::vector<IndexDeclaration> pandas_index_declarations(const KeyValueList& metadata) {
    std::vector<IndexDeclaration> out;
    for (const auto& [key, value] : metadata) {
        if (key != "pandas") continue;
        const Json doc = Json::parse(value, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) return {};
        const auto index = doc.find("index_columns");
        if (index == doc.end() || !index->is_array()) return {};
        for (const Json& entry : *index) {
            IndexDeclaration d;
            if (entry.is_string()) {
                d.field_name = entry.get<std::string>();
                d.name = declared_name(doc, d.field_name);
            } else if (entry.is_object() && text_or_absent(entry, "kind") == "range") {
                d.is_range = true;
                d.name = text_or_absent(entry, "name");
                d.start = integer_or(entry, "start", 0);
                d.stop = integer_or(entry, "stop", 0);
                d.step = integer_or(entry, "step", 1);
            } else {
                // An element of another form is dropped, while those around it keep their order.
                continue;
            }
            out.push_back(std::move(d));
        }
        // Only the first "pandas" entry counts; later duplicates are not looked at.
        return out;
    }
    return out;
}

}  // namespace kaldex::detail
