/*
 * Rebuilds the rows of a nested field by walking its schema recursively and reading the leaves'
 * level streams alongside. assemble_rows makes one Assembler and asks it for row after row;
 * field() settles null or repeated, body() picks the list, map, struct or leaf shape, and leaf()
 * takes the value. The shared state is a level position and a value position per leaf, which carry
 * over from one row to the next, so rows can only be read in order.
 */
#include "parquet/record_assembly.h"

#include "kaldex/value.h"
#include "parquet/byte_cursor.h"

namespace kaldex::detail {

namespace {

// Either annotation is enough, as older files carry only the converted type.
bool annotated(const SchemaNode& n, LogicalType::Kind kind, ConvertedType converted) {
    return n.element.logical.kind == kind || n.element.converted_type == converted;
}
bool is_list(const SchemaNode& n) {
    return annotated(n, LogicalType::Kind::List, ConvertedType::List);
}
bool is_map(const SchemaNode& n) {
    return annotated(n, LogicalType::Kind::Map, ConvertedType::Map) ||
           n.element.converted_type == ConvertedType::MapKeyValue;
}

/// Walks the leaves' level streams in step; each node reads one instance of itself.
class Assembler {
  public:
    Assembler(const SchemaNode& field, const std::vector<AssemblyLeaf>& leaves)
        : field_(field), leaves_(leaves), level_pos_(leaves.size(), 0), value_pos_(leaves.size(), 0) {}

    Value row() {
        for (std::size_t i = 0; i < leaves_.size(); ++i) {
            if (level_pos_[i] >= leaves_[i].chunk->num_levels) corrupt("a nested column ends before its rows");
        }
        return field(field_);
    }

  private:
    // Leaf numbers count across the whole schema, while the vectors here start at the field's own
    // first leaf: with field_.first_leaf 3, a node whose first_leaf is 5 uses slot 2.
    std::size_t local(const SchemaNode& n) const { return static_cast<std::size_t>(n.first_leaf - field_.first_leaf); }

    int def_at(const SchemaNode& n) const {
        const std::size_t i = local(n);
        const auto& def = leaves_[i].chunk->def;
        return def.empty() ? 0 : def[level_pos_[i]];
    }
    bool continues(const SchemaNode& n) const {
        const std::size_t i = local(n);
        const auto& rep = leaves_[i].chunk->rep;
        const std::size_t next = level_pos_[i];
        // The element just read has already moved the position on, so this peeks at the next
        // entry. A lower repetition level ends this list and is left for an outer one. With levels
        // 0 2 1 in a list of lists, the inner list takes two entries and stops at 1, where the
        // outer list goes on.
        return next < leaves_[i].chunk->num_levels && !rep.empty() && rep[next] == n.rep_level;
    }
    /// Consumes the one entry that every leaf below n has for an absent or empty n.
    void skip(const SchemaNode& n) {
        for (int k = 0; k < n.leaf_count; ++k) {
            const std::size_t i = local(n) + static_cast<std::size_t>(k);
            if (level_pos_[i] >= leaves_[i].chunk->num_levels) corrupt("a nested column's leaves disagree");
            ++level_pos_[i];
        }
    }

    Value field(const SchemaNode& n) {
        if (n.leaf_count == 0) return Value();
        if (n.repetition == Repetition::Optional && def_at(n) < n.def_level) {
            skip(n);
            return Value();
        }
        if (n.repetition == Repetition::Repeated) return repeated(n, [&] { return body(n); });
        return body(n);
    }

    template <class F>
    Value repeated(const SchemaNode& n, F&& element) {
        List out;
        // Tells an empty list from a null one, which field() has already returned. For an optional
        // list (level 1) with a repeated group (2) and an optional element (3), definition level 0
        // gives null, 1 an empty list, 2 a null element and 3 a value.
        if (def_at(n) < n.def_level) {
            skip(n);
            return Value(std::move(out));
        }
        do {
            out.push_back(element());
        } while (continues(n));
        return Value(std::move(out));
    }

    Value leaf(const SchemaNode& n) {
        const std::size_t i = local(n);
        const LeafChunk& c = *leaves_[i].chunk;
        if (level_pos_[i] >= c.num_levels) corrupt("a nested column's leaves disagree");
        const bool present = c.def.empty() || c.def[level_pos_[i]] == n.def_level;
        // Each entry uses up a level, but only a present one uses up a value. At def_level 1,
        // levels 1 0 1 over two stored values give the first value, null, then the second.
        ++level_pos_[i];
        if (!present) return Value();
        if (value_pos_[i] >= leaves_[i].values.size()) corrupt("a nested column holds fewer values than its levels");
        return leaves_[i].values.at(value_pos_[i]++);
    }

    /// The single repeated child of a LIST or MAP group, or null when the group is not shaped so.
    static const SchemaNode* repeated_child(const SchemaNode& n) {
        if (n.children.size() != 1 || n.children[0].repetition != Repetition::Repeated) return nullptr;
        return &n.children[0];
    }

    Value body(const SchemaNode& n) {
        if (n.is_leaf()) return leaf(n);
        if (const SchemaNode* r = repeated_child(n); r && is_list(n)) {
            // Three-level lists wrap each element in a one-field group; older two-level forms
            // ("array", "*_tuple" or several fields) make the repeated group the element.
            const bool wrapped = !r->is_leaf() && r->children.size() == 1 && r->element.name != "array" &&
                                 !r->element.name.ends_with("_tuple");
            // The two-level case calls body(), not field(), because field() would see the repeated
            // group again and wrap each element in another list.
            return repeated(*r, [&] { return wrapped ? field(r->children[0]) : body(*r); });
        }
        // A map becomes a list of two-entry key and value lists. A group without exactly two
        // fields falls through and is read as a struct.
        if (const SchemaNode* r = repeated_child(n); r && is_map(n) && r->children.size() == 2) {
            return repeated(*r, [&] {
                Value key = field(r->children[0]);
                Value value = field(r->children[1]);
                return Value(List{std::move(key), std::move(value)});
            });
        }
        Struct out;
        // Each child is read even if its name repeats, so that its leaves move on with the others.
        for (const SchemaNode& child : n.children) out.insert_or_assign(child.element.name, field(child));
        return Value(std::move(out));
    }

    const SchemaNode& field_;
    const std::vector<AssemblyLeaf>& leaves_;
    std::vector<std::size_t> level_pos_;
    std::vector<std::size_t> value_pos_;
};

}  // namespace

Array assemble_rows(const SchemaNode& field, const std::vector<AssemblyLeaf>& leaves, std::size_t rows) {
    Assembler a(field, leaves);
    std::vector<Value> out;
    out.reserve(rows);
    for (std::size_t r = 0; r < rows; ++r) out.push_back(a.row());
    return Array::from_values(std::move(out));
}

}  // namespace kaldex::detail
