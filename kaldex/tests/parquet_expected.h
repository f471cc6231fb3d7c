/*
 * Checks vectors cell by cell against JSON that comes from one of two places: a recorded document
 * looked up by fixture name, or a node script run on a file just written. Either way a column is
 * an object whose "kind" selects the comparison and whose "values" hold one entry per row. The
 * column check compares the lengths first, then passes each row to the cell check, which turns
 * nested values into JSON and reshapes them before comparing. Mismatches are reported through
 * googletest, while unreadable JSON or an unknown fixture name throws.
 */
#pragma once
// Compares vectors read from the Parquet fixtures with what DuckDB reads from the same files
// (tests/fixtures/parquet/expected.json, written by generate.mjs there).

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kaldex/array.h"
#include "kaldex/value.h"

namespace kaldex::testing {

inline std::filesystem::path parquet_fixture(const std::string& name) {
    return std::filesystem::path(TAVREL_FIXTURES_DIR) / "parquet" / name;
}

inline const nlohmann::json& parquet_expected() {
    // Parsed on the first call and shared by every later one. That first call may come while
    // parameterized tests are being registered, before any test body runs.
    static const nlohmann::json doc = [] {
        std::ifstream in(parquet_fixture("expected.json"));
        return nlohmann::json::parse(in);
    }();
    return doc;
}

/// The expected columns of one fixture file.
inline const nlohmann::json& expected_table(const std::string& file) {
    // Two lookups: the file name gives a table name, and that gives the columns, so several files
    // can share one table. An unknown name throws.
    const auto& doc = parquet_expected();
    return doc.at("tables").at(doc.at("files").at(file).get<std::string>());
}

inline nlohmann::json value_json(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Absent:
            return nullptr;
        case ValueKind::Bool:
            return v.as_bool();
        case ValueKind::Int:
            return v.as_int();
        case ValueKind::UInt:
            return v.as_uint();
        case ValueKind::Real:
            return v.as_real();
        case ValueKind::Text:
            return v.as_text();
        case ValueKind::List: {
            // Made explicitly as an array so that an empty list becomes [] and not null; the
            // struct case does the same with {}.
            nlohmann::json out = nlohmann::json::array();
            for (const Value& e : v.as_list()) out.push_back(value_json(e));
            return out;
        }
        case ValueKind::Struct: {
            nlohmann::json out = nlohmann::json::object();
            for (const auto& [k, e] : v.as_struct()) out[k] = value_json(e);
            return out;
        }
        default:
            return "<unexpected kind>";
    }
}

/// Maps come back as lists of [key, value] pairs; DuckDB writes them as objects.
inline nlohmann::json as_expected_shape(const nlohmann::json& expected, nlohmann::json ours) {
    if (expected.is_object() && ours.is_array()) {
        nlohmann::json object = nlohmann::json::object();
        // [["a", 1]] becomes {"a": 1}, and an empty list becomes {}. A key that is not text
        // throws.
        for (const auto& pair : ours) object[pair.at(0).get<std::string>()] = pair.at(1);
        ours = object;
    }
    if (expected.is_object() && ours.is_object()) {
        for (auto& [k, v] : ours.items()) {
            if (expected.contains(k)) v = as_expected_shape(expected.at(k), v);
        }
    }
    // Lists of different lengths are left as they are, so the final comparison still shows the
    // difference.
    if (expected.is_array() && ours.is_array() && expected.size() == ours.size()) {
        for (std::size_t i = 0; i < ours.size(); ++i) ours[i] = as_expected_shape(expected[i], ours[i]);
    }
    return ours;
}

inline std::string hex_upper(const std::string& bytes) {
    std::string out;
    char buf[3];
    // Unsigned matters: a signed 0x80 would be widened to FFFFFF80 and cut to "FF" by the
    // three-byte buffer.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

/// Microseconds of the day from our "HH:MM:SS[.ffffff]" text.
inline long long time_micros(const std::string& text) {
    int h = 0, m = 0, s = 0;
    char frac[16] = "";
    std::sscanf(text.c_str(), "%d:%d:%d.%15s", &h, &m, &s, frac);
    std::string f(frac);
    // Pads the fraction to microseconds: "01:02:03.5" gives "500000" and a result of 3723500000.
    // Without a fraction the text is empty and becomes six zeros.
    f.resize(6, '0');
    return ((h * 60LL + m) * 60 + s) * 1000000 + std::stoll(f);
}

constexpr long long NS_PER_DAY = 86'400'000'000'000LL;

/// One element of a vector against DuckDB's canonical value of the same cell.
inline void expect_cell(const Array& a, std::size_t i, const std::string& kind, const nlohmann::json& want,
                        const std::string& where) {
    SCOPED_TRACE(where + " row " + std::to_string(i));
    const Value got = a.at(i);
    // How a missing cell looks depends on the kind: NaN for numbers and booleans, NOT_A_TIME for
    // date-times, an absent value for the rest.
    if (want.is_null()) {
        if (kind == "int" || kind == "real" || kind == "bool")
            EXPECT_TRUE(std::isnan(a.real_at(i)));
        else if (kind == "ns")
            EXPECT_EQ(got.as_datetime().ns, NOT_A_TIME);
        else
            EXPECT_TRUE(got.is_absent());
        return;
    }
    if (kind == "int") {
        // An integer column with missing entries is read as Float64, so its values arrive as
        // reals. The other branches compare decimal text, which keeps all 64 bits.
        if (got.kind() == ValueKind::Real)
            EXPECT_EQ(got.as_real(), std::stod(want.get<std::string>()));
        else if (got.kind() == ValueKind::UInt)
            EXPECT_EQ(std::to_string(got.as_uint()), want.get<std::string>());
        else
            EXPECT_EQ(std::to_string(got.as_int()), want.get<std::string>());
    } else if (kind == "real") {
        const double w = want.get<double>();
        // The tolerance is relative, so an expected zero must be matched exactly.
        EXPECT_NEAR(a.real_at(i), w, std::abs(w) * 1e-15);
    } else if (kind == "bool") {
        EXPECT_EQ(a.real_at(i), want.get<bool>() ? 1.0 : 0.0);
    } else if (kind == "text" || kind == "uuid") {
        EXPECT_EQ(got.as_text(), want.get<std::string>());
    } else if (kind == "ns") {
        EXPECT_EQ(got.as_datetime().ns, std::stoll(want.get<std::string>()));
    } else if (kind == "days") {
        EXPECT_EQ(got.as_datetime().ns, std::stoll(want.get<std::string>()) * NS_PER_DAY);
    } else if (kind == "time_us") {
        EXPECT_EQ(time_micros(got.as_text()), std::stoll(want.get<std::string>()));
    } else if (kind == "hex") {
        EXPECT_EQ(hex_upper(got.as_bytes().data), want.get<std::string>());
    } else if (kind == "json") {
        EXPECT_EQ(as_expected_shape(want, value_json(got)), want);
    } else {
        ADD_FAILURE() << "unknown kind " << kind;
    }
}

/// Every cell of the named vector against the expected column.
inline void expect_column(const Array& a, const nlohmann::json& column, const std::string& where) {
    const auto& values = column.at("values");
    // Stops this function before a row could be read past the end of the shorter side; the caller
    // goes on.
    ASSERT_EQ(a.size(), values.size()) << where;
    const std::string kind = column.at("kind");
    for (std::size_t i = 0; i < values.size(); ++i) expect_cell(a, i, kind, values[i], where);
}

inline bool duckdb_available() {
    return std::filesystem::exists(parquet_fixture("node_modules/@duckdb/node-api"));
}

/// What DuckDB reads from path (see read_back.mjs).
inline std::string duckdb_output(const std::filesystem::path& path) {
    const std::string text = path.string();
    // The path is put between single quotes in a shell command, and a quote inside it would end
    // the quoting early.
    if (text.find('\'') != std::string::npos) throw std::runtime_error("unexpected quote in a temporary path");
    // The command changes folder first, so path should be absolute: a relative one would be looked
    // up under the fixtures.
    const std::string command = "cd '" + parquet_fixture("").string() + "' && node read_back.mjs '" + text + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run node");
    std::string out;
    char buf[65536];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
    return out;
}

inline nlohmann::json duckdb_read(const std::filesystem::path& path) {
    // Output that is not one complete JSON document, empty output included, makes the parse throw.
    return nlohmann::json::parse(duckdb_output(path));
}

}  // namespace kaldex::testing
