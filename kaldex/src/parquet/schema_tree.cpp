/*
 * Turns the flat, depth-first element list into a tree by recursive descent. Builder keeps a
 * cursor into the list and a running leaf number, so each call takes its own element, then its
 * children's, and returns the finished node. collect then gathers pointers to the leaves once the
 * nodes have stopped moving.
 */
#include "parquet/schema_tree.h"

namespace kaldex::detail {

namespace {

// Levels are stored in one byte each; real schemas nest a few levels.
constexpr int MAX_NESTING = 64;

struct Builder {
    const std::vector<SchemaElement>& elements;
    std::size_t next = 0;
    int leaves = 0;

    SchemaNode build(const SchemaNode* parent, int depth) {
        if (depth > MAX_NESTING) corrupt("the schema is nested too deeply");
        if (next >= elements.size()) corrupt("the schema lists fewer elements than its groups declare");
        SchemaNode node;
        node.element = elements[next++];
        node.repetition = node.element.repetition.value_or(Repetition::Required);
        if (parent) {
            // Set before the children are built, as they add to these levels. An optional list,
            // its repeated group and an optional element get definition levels 1, 2, 3 and
            // repetition levels 0, 1, 1.
            node.def_level = parent->def_level + (node.repetition != Repetition::Required ? 1 : 0);
            node.rep_level = parent->rep_level + (node.repetition == Repetition::Repeated ? 1 : 0);
        }
        const std::int32_t n = node.element.num_children;
        // Bounds the count by the elements left, so the reserve below cannot be driven by a
        // made-up number.
        if (n < 0 || static_cast<std::size_t>(n) > elements.size() - next)
            corrupt("a schema group declares more children than the schema holds");
        node.first_leaf = leaves;
        if (n == 0) {
            if (!node.element.type) corrupt("schema element '" + node.element.name + "' has neither type nor children");
            // A root without children gets no leaf index, as it is no column.
            if (parent) node.leaf_index = leaves++;
        }
        node.children.reserve(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) node.children.push_back(build(&node, depth + 1));
        node.leaf_count = leaves - node.first_leaf;
        return node;
    }
};

void collect(const SchemaNode& node, std::vector<const SchemaNode*>& out) {
    if (node.leaf_index >= 0) out.push_back(&node);
    for (const auto& child : node.children) collect(child, out);
}

}  // namespace

SchemaTree build_schema_tree(const std::vector<SchemaElement>& elements) {
    if (elements.empty()) corrupt("the schema is empty");
    Builder b{elements};
    SchemaTree tree;
    tree.root = b.build(nullptr, 0);
    tree.root.def_level = 0;
    tree.root.rep_level = 0;
    if (b.next != elements.size()) corrupt("the schema holds elements outside its root");
    // The pointers lead into the child vectors' storage, so they survive a move of the tree, but a
    // copy's leaves would still point into the original.
    collect(tree.root, tree.leaves);
    return tree;
}

}  // namespace kaldex::detail
