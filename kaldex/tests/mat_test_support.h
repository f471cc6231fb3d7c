/*
 * Turns a Value into JSON so that tests can compare whole records with a single equality check.
 * normal_form handles a value by its kind and calls itself for struct fields and list items; for
 * arrays it goes through element_form, which calls back into normal_form for nested values. The
 * result is an ordered_json, in which the order of object keys counts when two are compared.
 */
#pragma once
// Helpers of the MAT tests: fixture paths and the JSON form that the fixture generator records
// from scipy.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "kaldex/value.h"
#include "test_support.h"

namespace kaldex::testing {

inline std::filesystem::path mat_fixture(const std::string& name) {
    return fixture_path("mat", name);
}

// JSON has no NaN or infinity, and NaN never equals itself, so these become strings that compare
// equal.
inline nlohmann::ordered_json json_real(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    return x;
}

/// A value in the generator's JSON form (see tests/fixtures/mat/generate.py).
inline nlohmann::ordered_json normal_form(const Value& v);

inline nlohmann::ordered_json element_form(const Array& a, std::size_t i) {
    if (is_generic(a.dtype())) {
        const Value e = a.at(i);
        // A text array already names its type in "dtype", so its elements are bare strings; text
        // inside another generic array keeps the full form with its "kind".
        return e.is_text() && a.dtype() == DType::Text ? nlohmann::ordered_json(e.as_text()) : normal_form(e);
    }
    const Value e = a.at(i);
    switch (e.kind()) {
        case ValueKind::Bool:
            return e.as_bool();
        case ValueKind::Int:
            return e.as_int();
        case ValueKind::UInt:
            return e.as_uint();
        case ValueKind::Complex:
            // Two plain numbers in braces make a JSON array, so 1-2i becomes [1.0, -2.0].
            return {e.as_complex().real(), e.as_complex().imag()};
        default:
            return json_real(e.as_real());
    }
}

inline nlohmann::ordered_json normal_form(const Value& v) {
    using J = nlohmann::ordered_json;
    switch (v.kind()) {
        case ValueKind::Bool:
            return {{"kind", "number"}, {"type", "bool"}, {"value", v.as_bool()}};
        case ValueKind::Int:
            return {{"kind", "number"}, {"type", "int"}, {"value", v.as_int()}};
        case ValueKind::UInt:
            // Signed and unsigned share the type "int", so 3 has the same form whichever kind
            // holds it.
            return {{"kind", "number"}, {"type", "int"}, {"value", v.as_uint()}};
        case ValueKind::Real:
            return {{"kind", "number"}, {"type", "real"}, {"value", json_real(v.as_real())}};
        case ValueKind::Complex:
            return {{"kind", "number"}, {"type", "complex"}, {"value", {v.as_complex().real(), v.as_complex().imag()}}};
        case ValueKind::Text:
            return {{"kind", "text"}, {"value", v.as_text()}};
        case ValueKind::Struct: {
            // Starts as an object because a default-constructed J is null; a struct without fields
            // must give {}.
            J fields = J::object();
            for (const auto& [name, field] : v.as_struct()) fields[name] = normal_form(field);
            return {{"kind", "struct"}, {"fields", fields}};
        }
        case ValueKind::List: {
            J items = J::array();
            for (const auto& item : v.as_list()) items.push_back(normal_form(item));
            return {{"kind", "list"}, {"items", items}};
        }
        case ValueKind::Array: {
            const Array& a = v.as_array();
            J values = J::array();
            // Values are listed flat by element index and the shape is recorded beside them, so
            // arrays of shape (2, 3) and (3, 2) with the same six values still differ.
            for (std::size_t i = 0; i < a.size(); ++i) values.push_back(element_form(a, i));
            const std::string dtype = a.dtype() == DType::Text ? "text" : a.dtype_name();
            return {{"kind", "array"}, {"dtype", dtype}, {"shape", a.shape()}, {"values", values}};
        }
        default:
            // Kinds without a case above carry only their name, so two values of such a kind
            // compare equal.
            return {{"kind", value_kind_name(v.kind())}};
    }
}

// Parses the file anew on each call; a missing or malformed file makes parse throw.
inline nlohmann::ordered_json expected_mat_values() {
    std::ifstream in(mat_fixture("expected.json"));
    return nlohmann::ordered_json::parse(in);
}

}  // namespace kaldex::testing
