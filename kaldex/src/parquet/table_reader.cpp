#include "parquet/table_reader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "kaldex/value.h"
#include "parquet/column_chunk_reader.h"
#include "parquet/leaf_kind.h"
#include "parquet/leaf_values.h"
#include "common/parallel_for.h"
#include "parquet/record_assembly.h"

namespace kaldex::detail {

namespace {

bool is_flat(const SchemaNode& field) { return field.is_leaf() && field.repetition != Repetition::Repeated; }

std::size_t count_rows(const LeafChunk& c) {
    if (c.rep.empty()) return c.num_levels;
    return static_cast<std::size_t>(std::count(c.rep.begin(), c.rep.end(), std::uint8_t{0}));
}

/// One top-level field of one row group. Flat text columns become a text vector part on the
/// decoding thread, so that joining the row groups is a few block copies.
struct Piece {
    ParsedColumn column;
    bool is_text = false;
    TextVectorBuilder texts;
    std::size_t rows = 0;
};

Piece flat_piece(LeafChunk& c, const SchemaNode& field, std::size_t rows) {
    const LeafKind kind = leaf_kind(field);
    Piece out;
    out.rows = rows;
    if (field.def_level == 0 && value_count(c.values) != rows)
        corrupt("a required column holds the wrong number of values");
    if (kind.meaning == LeafKind::Meaning::Text) {
        out.is_text = true;
        const auto& texts = std::get<ByteArrays>(c.values);
        out.texts.reserve(rows, texts.bytes.size());
        append_texts(out.texts, texts, RowLayout{field.def_level > 0 ? &c.def : nullptr, field.def_level});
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

/// The final text vector of a flat text column, filled in row-group order while later row
/// groups still decode: the thread that completes the next part appends it (one at a time).
class TextJoiner {
public:
    TextJoiner(std::size_t parts, std::size_t rows, std::size_t bytes_guess) : parts_(parts) {
        out_.reserve(rows, bytes_guess);
    }

    void put(std::size_t index, TextVectorBuilder part) {
        {
            std::lock_guard lock(mutex_);
            parts_[index] = std::move(part);
            if (appending_) return;
            appending_ = true;
        }
        for (;;) {
            std::optional<TextVectorBuilder> next;
            {
                std::lock_guard lock(mutex_);
                if (next_ == parts_.size() || !parts_[next_]) {
                    appending_ = false;
                    return;
                }
                next = std::move(parts_[next_]);
                parts_[next_++].reset();
            }
            out_.append(*next);  // only the appending thread touches out_
        }
    }

    Array finish() {
        if (next_ != parts_.size()) corrupt("a text column misses row groups");
        return out_.finish(DType::Object);
    }

private:
    std::mutex mutex_;
    std::vector<std::optional<TextVectorBuilder>> parts_;
    std::size_t next_ = 0;
    bool appending_ = false;
    TextVectorBuilder out_;
};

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

/// A guess of a text column's bytes, to reserve once: its chunks' uncompressed sizes, but never
/// more than the file could plausibly expand to.
std::size_t text_bytes_guess(const ParquetFooter& footer, const SchemaNode& field) {
    std::uint64_t sum = 0;
    for (const auto& group : footer.meta.row_groups) {
        const auto size = group.columns[static_cast<std::size_t>(field.leaf_index)].meta.total_uncompressed_size;
        if (size > 0) sum += static_cast<std::uint64_t>(size);
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(sum, 16 * footer.data_end));
}

std::vector<ParsedColumn> read_fields(const std::filesystem::path& path, const ParquetFooter& footer,
                                      const std::vector<std::size_t>& fields) {
    const auto& groups = footer.meta.row_groups;
    const std::size_t n_groups = groups.size();
    std::vector<std::vector<Piece>> pieces(fields.size(), std::vector<Piece>(n_groups));
    const std::size_t threads = footer.data_end < PARALLEL_BYTES ? 1 : 0;
    const auto rows = static_cast<std::size_t>(footer.meta.num_rows);
    std::vector<std::size_t> first_rows(n_groups + 1, 0);
    for (std::size_t g = 0; g < n_groups; ++g) first_rows[g + 1] = first_rows[g] + static_cast<std::size_t>(groups[g].num_rows);
    auto field_at = [&](std::size_t f) -> const SchemaNode& { return footer.schema.root.children[fields[f]]; };

    // Final buffers first; text columns are decoded first, so their joining overlaps the rest.
    std::vector<std::optional<FixedColumn>> fixed(fields.size());
    std::vector<std::unique_ptr<TextJoiner>> texts(fields.size());
    std::vector<std::size_t> order;
    parallel_for(fields.size(), [&](std::size_t f) {
        const SchemaNode& field = field_at(f);
        if (n_groups == 0 || !is_flat(field)) return;
        if (is_flat_text(field)) texts[f] = std::make_unique<TextJoiner>(n_groups, rows, text_bytes_guess(footer, field));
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
        if (texts[f]) return texts[f]->put(g, std::move(piece.texts));
        if (fixed[f]) {
            fixed[f]->put(first_rows[g], piece.column.values);
            piece.column.values = Array();
        }
        pieces[f][g] = std::move(piece);
    }, threads);
    std::vector<ParsedColumn> out(fields.size());
    parallel_for(fields.size(), [&](std::size_t f) {
        if (n_groups == 0) out[f] = empty_column(field_at(f));
        else if (texts[f]) out[f] = ParsedColumn{texts[f]->finish(), {}};
        else out[f] = join(pieces[f], rows, fixed[f]);
        pieces[f].clear();
    }, threads);
    return out;
}

}  // namespace kaldex::detail
