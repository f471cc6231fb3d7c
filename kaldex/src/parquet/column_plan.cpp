/*
 * Turns the footer's schema and its pandas index declarations into the ordered list of columns to
 * read. Stored data columns are gathered first, because an index may only take a name that none of
 * them has, yet the kept indexes are placed ahead of them in the result. The set of taken names
 * links the two passes.
 */
#include "parquet/column_plan.h"

#include <algorithm>
#include <set>

#include "parquet/leaf_kind.h"
#include "parquet/pandas_index.h"

namespace kaldex::detail {

namespace {

const std::string TIMESTAMP_NAME = "timestamp";

std::optional<std::size_t> field_named(const SchemaNode& root, const std::string& name) {
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        if (root.children[i].element.name == name) return i;
    }
    return std::nullopt;
}

// The leaf and repetition tests come first, so leaf_kind is not asked about groups or repeated
// fields.
bool is_datetime_field(const SchemaNode& field) {
    return field.is_leaf() && field.repetition != Repetition::Repeated && leaf_kind(field).dtype == DType::DateTime;
}

}  // namespace

std::vector<PlannedColumn> plan_columns(const ParquetFooter& footer) {
    const SchemaNode& root = footer.schema.root;
    const auto declarations = pandas_index_declarations(footer.meta.key_value_metadata);
    std::set<std::string> index_fields;
    for (const auto& d : declarations) {
        if (!d.is_range) index_fields.insert(d.field_name);
    }
    std::vector<PlannedColumn> data;
    std::set<std::string> taken;
    for (std::size_t i = 0; i < root.children.size(); ++i) {
        const std::string& name = root.children[i].element.name;
        if (index_fields.count(name)) continue;
        data.push_back({name, i});
        taken.insert(name);
    }
    std::vector<PlannedColumn> plan;
    for (const auto& d : declarations) {
        const std::optional<std::size_t> field = d.is_range ? std::nullopt : field_named(root, d.field_name);
        // A stored index whose field is not in the schema is skipped; a range index has no field
        // and passes.
        if (!d.is_range && !field) continue;
        std::optional<std::string> name;
        if (d.name && !taken.count(*d.name))
            name = d.name;
        else if (!d.name && field && is_datetime_field(root.children[*field]) && !taken.count(TIMESTAMP_NAME))
            name = TIMESTAMP_NAME;
        if (!name) continue;
        // A kept index claims its name too: of two unnamed date-time indexes, only the first
        // becomes "timestamp".
        taken.insert(*name);
        plan.push_back({*name, field, d.start, d.step});
    }
    plan.insert(plan.end(), data.begin(), data.end());
    return plan;
}

std::vector<std::string> planned_names(const std::vector<PlannedColumn>& plan) {
    std::vector<std::string> out;
    out.reserve(plan.size());
    for (const auto& c : plan) out.push_back(c.name);
    return out;
}

}  // namespace kaldex::detail
