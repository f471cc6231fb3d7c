#include "parquet/table_reader.h"

#include <cstring>

#include "kaldex/value.h"
#include "parquet/column_chunk_reader.h"
#include "parquet/leaf_kind.h"
#include "parquet/leaf_values.h"
#include "parquet/parallel_for.h"
#include "parquet/record_assembly.h"

namespace kaldex::detail {

namespace {

bool is_flat(const SchemaNode& field) { return field.is_leaf() && field.repetition != Repetition::Repeated; }

std::size_t count_rows(const LeafChunk& c) {
    if (c.rep.empty()) return c.num_levels;
    return static_cast<std::size_t>(std::count(c.rep.begin(), c.rep.end(), std::uint8_t{0}));
}

/// One top-level field of one row group.
ParsedColumn read_piece(FileSource& file, const ParquetFooter& footer, const SchemaNode& field, const RowGroup& group) {
    const std::size_t rows = static_cast<std::size_t>(group.num_rows);
    const auto& leaves = footer.schema.leaves;
    std::vector<LeafChunk> chunks;
    for (int k = 0; k < field.leaf_count; ++k) {
        const SchemaNode& leaf = *leaves[static_cast<std::size_t>(field.first_leaf + k)];
        chunks.push_back(read_column_chunk(file, footer.data_end, group.columns[static_cast<std::size_t>(leaf.leaf_index)], leaf));
        if (count_rows(chunks.back()) != rows) corrupt("a column chunk's row count differs from its row group");
    }
    if (is_flat(field)) {
        const LeafChunk& c = chunks.front();
        const LeafKind kind = leaf_kind(field);
        ParsedColumn out;
        if (field.def_level == 0) {
            if (value_count(c.values) != rows) corrupt("a required column holds the wrong number of values");
            out.values = leaf_array(kind, c.values);
            return out;
        }
        out.values = leaf_array(kind, c.values, RowLayout{&c.def, field.def_level});
        if (!is_generic(out.values.dtype())) {
            out.present.resize(rows);
            for (std::size_t i = 0; i < rows; ++i) out.present[i] = c.def[i] == field.def_level;
            if (!out.has_missing()) out.present.clear();
        }
        return out;
    }
    std::vector<AssemblyLeaf> assembly;
    for (int k = 0; k < field.leaf_count; ++k) {
        const SchemaNode& leaf = *leaves[static_cast<std::size_t>(field.first_leaf + k)];
        assembly.push_back({&chunks[static_cast<std::size_t>(k)], leaf_array(leaf_kind(leaf), chunks[static_cast<std::size_t>(k)].values)});
    }
    return ParsedColumn{assemble_rows(field, assembly, rows), {}};
}

Array join_fixed(const std::vector<ParsedColumn>& pieces, std::size_t rows) {
    const Array& first = pieces.front().values;
    return visit_fixed_dtype(first.dtype(), [&](auto tag) {
        constexpr DType D = decltype(tag)::value;
        std::vector<storage_t<D>> out(rows);
        std::size_t at = 0;
        for (const auto& p : pieces) {
            auto v = p.values.template values_of<D>();
            if (!v.empty()) std::memcpy(out.data() + at, v.data(), v.size() * sizeof(storage_t<D>));
            at += v.size();
        }
        return Array::from_vector(D, std::move(out), std::nullopt, first.unit());
    });
}

Array join_generic(const std::vector<ParsedColumn>& pieces, std::size_t rows) {
    bool texts = true;
    std::size_t bytes = 0;
    std::string_view s;
    for (const auto& p : pieces) {
        for (std::size_t i = 0; i < p.values.size() && texts; ++i) {
            if (p.values.text_at(i, s)) bytes += s.size();
            else if (!p.values.at(i).is_absent()) texts = false;
        }
    }
    if (texts) {
        TextVectorBuilder b;
        b.reserve(rows, bytes);
        for (const auto& p : pieces) {
            for (std::size_t i = 0; i < p.values.size(); ++i) {
                if (p.values.text_at(i, s)) b.push(s);
                else b.push_absent();
            }
        }
        return b.finish(DType::Object);
    }
    std::vector<Value> out;
    out.reserve(rows);
    for (const auto& p : pieces) {
        for (std::size_t i = 0; i < p.values.size(); ++i) out.push_back(p.values.at(i));
    }
    return Array::from_values(std::move(out));
}

ParsedColumn join(std::vector<ParsedColumn>& pieces, std::size_t rows) {
    if (pieces.size() == 1) return std::move(pieces.front());
    ParsedColumn out;
    const bool generic = is_generic(pieces.front().values.dtype());
    out.values = generic ? join_generic(pieces, rows) : join_fixed(pieces, rows);
    bool missing = false;
    for (const auto& p : pieces) missing = missing || !p.present.empty();
    if (missing) {
        out.present.reserve(rows);
        for (const auto& p : pieces) {
            if (p.present.empty()) out.present.insert(out.present.end(), p.values.size(), 1);
            else out.present.insert(out.present.end(), p.present.begin(), p.present.end());
        }
    }
    return out;
}

ParsedColumn empty_column(const SchemaNode& field) {
    if (!is_flat(field)) return ParsedColumn{Array::from_values({}), {}};
    const LeafKind kind = leaf_kind(field);
    return ParsedColumn{leaf_array(kind, empty_values(*field.element.type)), {}};
}

}  // namespace

// Below this much column data, starting threads costs more than it saves.
constexpr std::uint64_t PARALLEL_BYTES = 4 << 20;

std::vector<ParsedColumn> read_fields(const std::filesystem::path& path, const ParquetFooter& footer,
                                      const std::vector<std::size_t>& fields) {
    const auto& groups = footer.meta.row_groups;
    const std::size_t n_groups = groups.size();
    std::vector<std::vector<ParsedColumn>> pieces(fields.size(), std::vector<ParsedColumn>(n_groups));
    const std::size_t threads = footer.data_end < PARALLEL_BYTES ? 1 : 0;
    parallel_for(fields.size() * n_groups, [&](std::size_t task) {
        const std::size_t f = task / n_groups, g = task % n_groups;
        FileSource file(path);
        pieces[f][g] = read_piece(file, footer, footer.schema.root.children[fields[f]], groups[g]);
    }, threads);
    const auto rows = static_cast<std::size_t>(footer.meta.num_rows);
    std::vector<ParsedColumn> out(fields.size());
    parallel_for(fields.size(), [&](std::size_t f) {
        out[f] = n_groups == 0 ? empty_column(footer.schema.root.children[fields[f]]) : join(pieces[f], rows);
        pieces[f].clear();
    }, threads);
    return out;
}

}  // namespace kaldex::detail
