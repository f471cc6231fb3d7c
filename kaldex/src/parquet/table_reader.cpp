/*
 * Reads the chosen top-level fields of a file into columns, one task per field and row group.
 * read_fields first sets up final buffers for fixed-width columns, then decodes the pieces, then
 * joins each field's pieces in row-group order. Fixed-width pieces write straight into the shared
 * buffer at their first row, while text and generic pieces carry their own values to the join.
 * Tasks borrow a Lane, an open file with scratch buffers, from a pool that outlives them.
 */
#include "parquet/table_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "common/parallel_for.h"
#include "common/text_parts.h"
#include "kaldex/value.h"
#include "parquet/column_chunk_reader.h"
#include "parquet/fixed_column.h"
#include "parquet/leaf_kind.h"
#include "parquet/leaf_values.h"
#include "parquet/record_assembly.h"

namespace kaldex::detail {

namespace {

bool is_flat(const SchemaNode& field) {
    return field.is_leaf() && field.repetition != Repetition::Repeated;
}

std::size_t count_rows(const LeafChunk& c) {
    // Without repetition levels each entry is a row. Otherwise a row starts at each 0, so levels 0
    // 1 1 0 make two rows.
    if (c.rep.empty()) return c.num_levels;
    return static_cast<std::size_t>(std::count(c.rep.begin(), c.rep.end(), std::uint8_t{0}));
}

/// One top-level field of one row group. Flat text columns become a finished text vector on the
/// decoding thread; the column then indexes across its row groups' vectors without copying them.
struct Piece {
    ParsedColumn column;
    std::size_t rows = 0;
};

/// A flat column's row group; a fixed-width one lands in its final buffer at first_row.
Piece flat_piece(LeafChunk& c, const SchemaNode& field, std::size_t rows, FixedColumn* fixed, std::size_t first_row,
                 ChunkBuffers& buffers) {
    const LeafKind kind = leaf_kind(field);
    Piece out;
    out.rows = rows;
    // A required column has no definition levels to spread its values over the rows, so the counts
    // must match exactly.
    if (field.def_level == 0 && value_count(c.values) != rows)
        corrupt("a required column holds the wrong number of values");
    const RowLayout layout{field.def_level > 0 ? &c.def : nullptr, field.def_level};
    if (kind.meaning == LeafKind::Meaning::Text) {
        out.column.values = text_array(std::move(std::get<ByteArrays>(c.values)), layout);
        return out;
    }
    // When the values cannot be written in place, the branch below converts them to an array first
    // and copies that into the buffer.
    if (fixed && leaf_values_into(kind, c.values, layout, fixed->rows_at(first_row, rows), rows)) {
        // The values are in place, so their buffer serves the next chunk; only the missing
        // entries are left to mark.
        buffers.spare = std::move(c.values);
    } else {
        out.column.values = leaf_array(kind, std::move(c.values), layout);
        if (fixed) {
            fixed->put(first_row, rows, out.column.values);
            // The buffer now holds these rows, so the piece's copy is dropped instead of staying
            // in memory until the join.
            out.column.values = Array();
        }
    }
    // Most optional columns miss nothing; a presence kept for them, even as spare capacity, would
    // add a byte per row to every such column until the read ends.
    const auto full = static_cast<std::uint8_t>(field.def_level);
    // The presence vector is made only when some level falls short of full; an empty one means
    // that no row is missing. With full at 1, levels 1 0 1 give 1 0 1.
    if (field.def_level > 0 && (fixed || !is_generic(out.column.values.dtype())) &&
        std::find_if(c.def.begin(), c.def.end(), [full](std::uint8_t d) { return d != full; }) != c.def.end()) {
        auto& present = out.column.present;
        present.resize(rows);
        for (std::size_t i = 0; i < rows; ++i) present[i] = c.def[i] == full;
    }
    return out;
}

/// A decoding thread's open file and buffers, which the tasks it runs reuse.
struct Lane {
    FileSource file;
    ChunkBuffers buffers;
};

/// Lanes that tasks borrow and give back: as many exist as tasks ever ran at once.
class LanePool {
  public:
    explicit LanePool(const std::filesystem::path& path) : path_(path) {}

    class Borrowed {
      public:
        Borrowed(LanePool& pool, std::unique_ptr<Lane> lane) : pool_(pool), lane_(std::move(lane)) {}
        // Without copy or move, a lane has one holder, and borrow() hands it out through
        // guaranteed copy elision.
        Borrowed(const Borrowed&) = delete;
        Borrowed& operator=(const Borrowed&) = delete;
        // Runs when a task throws as well, so the lane goes back to the pool either way.
        ~Borrowed() { pool_.give_back(std::move(lane_)); }
        Lane& operator*() const noexcept { return *lane_; }

      private:
        LanePool& pool_;
        std::unique_ptr<Lane> lane_;
    };

    Borrowed borrow() {
        {
            // The lock covers only the free list. Opening a file for a new lane happens after it
            // is released, so other threads do not wait for that.
            const std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                auto lane = std::move(free_.back());
                free_.pop_back();
                return Borrowed(*this, std::move(lane));
            }
        }
        return Borrowed(*this, std::make_unique<Lane>(Lane{FileSource(path_), {}}));
    }

  private:
    void give_back(std::unique_ptr<Lane> lane) {
        const std::lock_guard lock(mutex_);
        free_.push_back(std::move(lane));
    }

    std::filesystem::path path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Lane>> free_;
};

Piece read_piece(Lane& lane, const ParquetFooter& footer, const SchemaNode& field, const RowGroup& group,
                 FixedColumn* fixed, std::size_t first_row) {
    const std::size_t rows = static_cast<std::size_t>(group.num_rows);
    const auto& leaves = footer.schema.leaves;
    std::vector<LeafChunk> chunks;
    for (int k = 0; k < field.leaf_count; ++k) {
        const SchemaNode& leaf = *leaves[static_cast<std::size_t>(field.first_leaf + k)];
        chunks.push_back(read_column_chunk(
            lane.file, footer.data_end, group.columns[static_cast<std::size_t>(leaf.leaf_index)], leaf, lane.buffers));
        // Each leaf must cover the same rows, since the pieces are placed and joined by the row
        // group's count.
        if (count_rows(chunks.back()) != rows) corrupt("a column chunk's row count differs from its row group");
    }
    if (is_flat(field)) return flat_piece(chunks.front(), field, rows, fixed, first_row, lane.buffers);
    std::vector<AssemblyLeaf> assembly;
    for (int k = 0; k < field.leaf_count; ++k) {
        const SchemaNode& leaf = *leaves[static_cast<std::size_t>(field.first_leaf + k)];
        // Pointers to the chunks are taken only now that the vector has stopped growing. Moving
        // the values out leaves the levels in the chunk, where the assembly reads them.
        auto& chunk = chunks[static_cast<std::size_t>(k)];
        assembly.push_back({&chunk, leaf_array(leaf_kind(leaf), std::move(chunk.values))});
    }
    Piece out;
    out.rows = rows;
    out.column.values = assemble_rows(field, assembly, rows);
    return out;
}

/// Nested values (one generic value per row).
Array join_values(const std::vector<Piece>& pieces, std::size_t rows) {
    std::vector<Value> out;
    out.reserve(rows);
    // Flat columns of a generic dtype come here too, as they get no fixed buffer. Pieces are taken
    // in row-group order, which keeps the rows in file order.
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
        // Also catches a piece that was never filled in, whose rows would otherwise be lost
        // without notice.
        if (p.column.values.dtype() != DType::Object || p.column.values.size() != p.rows)
            corrupt("a text column misses row groups");
        parts.push_back(std::move(p.column.values));
    }
    return join_text_parts(std::move(parts));
}

ParsedColumn join(std::vector<Piece>& pieces, std::size_t rows, std::optional<FixedColumn>& fixed) {
    // A lone piece already is the column. With a fixed buffer this shortcut would be wrong,
    // because the piece then holds no values, only its presence.
    if (!fixed && pieces.size() == 1) return std::move(pieces.front().column);
    ParsedColumn out;
    out.values = fixed ? fixed->finish() : join_values(pieces, rows);
    bool missing = false;
    for (const auto& p : pieces) missing = missing || !p.column.present.empty();
    if (missing) {
        out.present.reserve(rows);
        for (const auto& p : pieces) {
            const auto& present = p.column.present;
            // A piece with no presence vector has all its rows, so it adds ones. A full group of
            // three rows followed by one marked 1 0 gives 1 1 1 1 0.
            if (present.empty())
                out.present.insert(out.present.end(), p.rows, 1);
            else
                out.present.insert(out.present.end(), present.begin(), present.end());
        }
    }
    return out;
}

// With no row groups there is nothing to decode, yet a flat column still gets the array type its
// schema calls for.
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
    // The end of the column data stands in for the amount of work, so small files are read on one
    // thread.
    const std::size_t threads = footer.data_end < PARALLEL_BYTES ? 1 : ALL_CORES;
    const auto rows = static_cast<std::size_t>(footer.meta.num_rows);
    std::vector<std::size_t> first_rows(n_groups + 1, 0);
    // Running totals give each row group its place: groups of 100 and 50 rows start at 0 and 100.
    // Tasks of one column therefore write to separate ranges of its buffer.
    for (std::size_t g = 0; g < n_groups; ++g)
        first_rows[g + 1] = first_rows[g] + static_cast<std::size_t>(groups[g].num_rows);
    auto field_at = [&](std::size_t f) -> const SchemaNode& { return footer.schema.root.children[fields[f]]; };

    // Final buffers of fixed-width columns first; text columns are decoded first, as their
    // row groups are the slowest to decode.
    std::vector<std::optional<FixedColumn>> fixed(fields.size());
    // Threads set neighbouring entries at the same time. That works with char, one object each,
    // but would be a data race with the packed bits of std::vector<bool>.
    std::vector<char> texts(fields.size(), 0);
    std::vector<std::size_t> order;
    parallel_for(
        fields.size(),
        [&](std::size_t f) {
            const SchemaNode& field = field_at(f);
            if (n_groups == 0 || !is_flat(field)) return;
            if (is_flat_text(field))
                texts[f] = 1;
            else if (!is_generic(leaf_kind(field).dtype))
                fixed[f].emplace(leaf_kind(field).dtype, rows);
        },
        threads);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (texts[f]) order.push_back(f);
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (!texts[f]) order.push_back(f);
    }

    LanePool lanes(path);
    parallel_for(
        fields.size() * n_groups,
        [&](std::size_t task) {
            // With three row groups, task 7 is group 1 of the third field in order. With none
            // there are no tasks, so the division by n_groups is not reached.
            const std::size_t f = order[task / n_groups], g = task % n_groups;
            const auto lane = lanes.borrow();
            // Each task has its own slot, indexed by the requested field and not by the decoding
            // order, so no lock is needed and the result keeps the caller's order.
            pieces[f][g] =
                read_piece(*lane, footer, field_at(f), groups[g], fixed[f] ? &*fixed[f] : nullptr, first_rows[g]);
        },
        threads);
    std::vector<ParsedColumn> out(fields.size());
    parallel_for(
        fields.size(),
        [&](std::size_t f) {
            if (n_groups == 0)
                out[f] = empty_column(field_at(f));
            else if (texts[f])
                out[f] = ParsedColumn{join_texts(pieces[f]), {}};
            else
                out[f] = join(pieces[f], rows, fixed[f]);
            // Frees the field's pieces as soon as it is joined, which keeps the peak memory down
            // while other fields are still being joined.
            pieces[f].clear();
        },
        threads);
    return out;
}

}  // namespace kaldex::detail
