/*
 * Turns raw header cells, or a bare column count, into the column names of a table. Names are
 * settled from left to right, so an earlier column keeps its name and a later clash gives way.
 */
#include "csv/column_names.h"

#include <unordered_map>
#include <unordered_set>

#include "csv/text_lines.h"

namespace kaldex::csv {

std::vector<std::string> generated_names(std::size_t n_columns) {
    std::vector<std::string> names;
    names.reserve(n_columns);
    for (std::size_t i = 0; i < n_columns; ++i) names.push_back("col_" + std::to_string(i));
    return names;
}

std::vector<std::string> header_names(const std::vector<std::string>& parsed) {
    std::vector<std::string> names;
    names.reserve(parsed.size());
    std::unordered_map<std::string, std::size_t> uses;
    std::unordered_set<std::string> taken;
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        std::string base(trim(parsed[i]));
        // Filled in before counting, so a placeholder can clash like any other name: the cells "",
        // "col_0" give "col_0", "col_0_2".
        if (base.empty()) base = "col_" + std::to_string(i);
        // Held by reference so that suffixes skipped below stay used up: "a", "a_2", "a", "a"
        // gives "a", "a_2", "a_3", "a_4".
        std::size_t& count = uses[base];
        std::string name = ++count == 1 ? base : base + "_" + std::to_string(count);
        // Without this, "a", "a", "a_2" would name two columns "a_2" and lose one of them.
        while (taken.count(name) != 0) name = base + "_" + std::to_string(++count);
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace kaldex::csv
