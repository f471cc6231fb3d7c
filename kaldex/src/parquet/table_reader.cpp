#include "parquet/table_reader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "kaldex/value.h"
#include "parquet/column_chunk_reader.h"
#include "parquet/leaf_kind.h"
#include "parquet/leaf_values.h"
#include "common/parallel_for.h"
#include "common/text_parts.h"
#include "parquet/record_assembly.h"

namespace kaldex::detail {

namespace {

bool is_flat(const SchemaNode& field) { return field.is_leaf() && field.repetition != Repetition::Repeated; }

std::size_t count_rows(const LeafChunk& c) {
    if (c.rep.empty()) return c.num_levels;
    return static_cast<std::size_t>(std::count(c.rep.begin(), c.rep.end(), std::uint8_t{0}));
}

/// One top-level field of one row group. Flat text columns become a finished text vector on the
/// decoding thread; the column then indexes across its row groups' vectors without copying them.
struct Piece {
    ParsedColumn column;
    std::size_t rows = 0;
};

Piece flat_piece(LeafChunk& c, const SchemaNode& field, std::size_t rows) {
    const LeafKind kind = leaf_kind(field);
    Piece out;
    out.rows = rows;
    if (field.def_level == 0 && value_count(c.values) != rows)
        corrupt("a required column holds the wrong number of values");
    if (kind.meaning == LeafKind::Meaning::Text) {
        out.column.values = text_array(std::move(std::get<ByteArrays>(c.values)),
                                       RowLayout{field.def_level > 0 ? &c.def : nullptr, field.def_level});
        return out;
    }
    if (field.def_level == 0) {
        out.column.values = leaf_array(kind, std::move(c.values));
        return out;
    }
    out.column.values = leaf_array(kind, std::move(c.values), RowLayout{&c.def, field.def_level});
    if (!is_generic(out.column.values.dtype())) {
        auto& present = out.column.present;
        present.resize(rows);
        for (std::size_t i = 0; i < rows; ++i) present[i] = c.def[i] == field.def_level;
        if (!out.column.has_missing()) present.clear();
    }
    return out;
}

Piece read_piece(FileSource& file, const ParquetFooter& footer, const SchemaNode& field, const RowGroup& group) {
    const std::size_t rows = static_cast<std::size_t>(group.num_rows);
    const auto& leaves = footer.schema.leaves;
    std::vector<LeafChunk> chunks;
    for (int k = 0; k < field.leaf_count; ++k) {
        const SchemaNode& leaf = *leaves[static_cast<std::size_t>(field.first_leaf + k)];
        chunks.push_back(read_column_chunk(file, footer.data_end, group.columns[static_cast<std::size_t>(leaf.leaf_index)], leaf));
        if (count_rows(chunks.back()) != rows) corrupt("a column chunk's row count differs from its row group");
    }
    if (is_flat(field)) return flat_piece(chunks.front(), field, rows);
    std::vector<AssemblyLeaf> assembly;
    for (int k = 0; k < field.leaf_count; ++k) {
        const SchemaNode& leaf = *leaves[static_cast<std::size_t>(field.first_leaf + k)];
        auto& chunk = chunks[static_cast<std::size_t>(k)];
        assembly.push_back({&chunk, leaf_array(leaf_kind(leaf), std::move(chunk.values))});
    }
    Piece out;
    out.rows = rows;
    out.column.values = assemble_rows(field, assembly, rows);
    return out;
}

/// The final buffer of a flat fixed-width column, allocated before decoding so that each row
/// group copies its rows straight in on its own thread.
class FixedColumn {
public:
    FixedColumn(DType dtype, std::size_t rows) : dtype_(dtype), rows_(rows) {
        visit_fixed_dtype(dtype, [&](auto tag) {
            constexpr DType D = decltype(tag)::value;
            auto buffer = std::make_shared<std::vector<storage_t<D>>>(rows);
            data_ = reinterpret_cast<std::uint8_t*>(buffer->data());
            finish_ = [buffer] { return Array::from_vector(D, std::move(*buffer)); };
        });
    }
    void put(std::size_t first_row, const Array& part) {
        if (part.dtype() != dtype_ || part.size() > rows_ - first_row)
            corrupt("a column's values do not match its type or row count");
        const std::size_t width = item_size(dtype_);
        if (part.size() > 0)
            std::memcpy(data_ + first_row * width, static_cast<const std::uint8_t*>(part.store()->data()) + part.offset() * width,
                        part.size() * width);
    }
    Array finish() { return finish_(); }

private:
    DType dtype_;
    std::size_t rows_;
    std::uint8_t* data_ = nullptr;
    std::function<Array()> finish_;
};

/// Nested values (one generic value per row).
Array join_values(const std::vector<Piece>& pieces, std::size_t rows) {
    std::vector<Value> out;
    out.reserve(rows);
    for (const auto& p : pieces) {
        for (std::size_t i = 0; i < p.column.values.size(); ++i) out.push_back(p.column.values.at(i));
    }
    return Array::from_values(std::move(out));
}

/// A flat text column: its row groups' text vectors behind one index.
Array join_texts(std::vector<Piece>& pieces) {
    std::vector<Array> parts;
    parts.reserve(pieces.size());
    for (auto& p : pieces) {
        if (p.column.values.dtype() != DType::Object || p.column.values.size() != p.rows)
            corrupt("a text column misses row groups");
        parts.push_back(std::move(p.column.values));
    }
    return join_text_parts(std::move(parts));
}

ParsedColumn join(std::vector<Piece>& pieces, std::size_t rows, std::optional<FixedColumn>& fixed) {
    if (!fixed && pieces.size() == 1) return std::move(pieces.front().column);
    ParsedColumn out;
    out.values = fixed ? fixed->finish() : join_values(pieces, rows);
    bool missing = false;
    for (const auto& p : pieces) missing = missing || !p.column.present.empty();
    if (missing) {
        out.present.reserve(rows);
        for (const auto& p : pieces) {
            const auto& present = p.column.present;
            if (present.empty()) out.present.insert(out.present.end(), p.rows, 1);
            else out.present.insert(out.present.end(), present.begin(), present.end());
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

bool is_flat_text(const SchemaNode& field) {
    return is_flat(field) && leaf_kind(field).meaning == LeafKind::Meaning::Text;
}

std::vector<ParsedColumn> read_fields(const std::filesystem::path& path, const ParquetFooter& footer,
                                      const std::vector<std::size_t>& fields) {
    const auto& groups = footer.meta.row_groups;
    const std::size_t n_groups = groups.size();
    std::vector<std::vector<Piece>> pieces(fields.size(), std::vector<Piece>(n_groups));
    const std::size_t threads = footer.data_end < PARALLEL_BYTES ? 1 : ALL_CORES;
    const auto rows = static_cast<std::size_t>(footer.meta.num_rows);
    std::vector<std::size_t> first_rows(n_groups + 1, 0);
    for (std::size_t g = 0; g < n_groups; ++g) first_rows[g + 1] = first_rows[g] + static_cast<std::size_t>(groups[g].num_rows);
    auto field_at = [&](std::size_t f) -> const SchemaNode& { return footer.schema.root.children[fields[f]]; };

    // Final buffers of fixed-width columns first; text columns are decoded first, as their
    // row groups are the slowest to decode.
    std::vector<std::optional<FixedColumn>> fixed(fields.size());
    std::vector<char> texts(fields.size(), 0);
    std::vector<std::size_t> order;
    parallel_for(fields.size(), [&](std::size_t f) {
        const SchemaNode& field = field_at(f);
        if (n_groups == 0 || !is_flat(field)) return;
        if (is_flat_text(field)) texts[f] = 1;
        else if (!is_generic(leaf_kind(field).dtype)) fixed[f].emplace(leaf_kind(field).dtype, rows);
    }, threads);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (texts[f]) order.push_back(f);
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (!texts[f]) order.push_back(f);
    }

    parallel_for(fields.size() * n_groups, [&](std::size_t task) {
        const std::size_t f = order[task / n_groups], g = task % n_groups;
        FileSource file(path);
        Piece piece = read_piece(file, footer, field_at(f), groups[g]);
        if (fixed[f]) {
            fixed[f]->put(first_rows[g], piece.column.values);
            piece.column.values = Array();
        }
        pieces[f][g] = std::move(piece);
    }, threads);
    std::vector<ParsedColumn> out(fields.size());
    parallel_for(fields.size(), [&](std::size_t f) {
        if (n_groups == 0) out[f] = empty_column(field_at(f));
        else if (texts[f]) out[f] = ParsedColumn{join_texts(pieces[f]), {}};
        else out[f] = join(pieces[f], rows, fixed[f]);
        pieces[f].clear();
    }, threads);
    return out;
}

}  // namespace kaldex::detail
