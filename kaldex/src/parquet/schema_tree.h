#pragma once
// The schema as a tree: the flat, depth-first list of schema elements turned into nodes, each
// leaf with its definition and repetition levels and its index among the column chunks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parquet/metadata.h"

namespace kaldex::detail {

struct SchemaNode {
    SchemaElement element;
    Repetition repetition = Repetition::Required;
    int def_level = 0;  // optional and repeated nodes on the path from the root, this one included
    int rep_level = 0;  // repeated nodes on that path
    std::vector<SchemaNode> children;
    int leaf_index = -1;  // column chunk index, for leaves
    int first_leaf = 0;   // leaf_index of the first leaf below (or at) this node
    int leaf_count = 0;

    bool is_leaf() const noexcept { return children.empty() && element.type.has_value(); }
};

struct SchemaTree {
    SchemaNode root;
    std::vector<const SchemaNode*> leaves;  // in column-chunk order
};

/// Builds the tree; fails on child counts that do not fit the list, leaves without a type,
/// or nesting deeper than the reader supports.
SchemaTree build_schema_tree(const std::vector<SchemaElement>& elements);

}  // namespace kaldex::detail
