#include "csv/column_merge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/text_parts.h"
#include "kaldex/column.h"

namespace kaldex::csv {

namespace {

std::size_t total_rows(const ColumnPieces& p) {
    std::size_t n = 0;
    for (const ColumnChunk* c : p.chunks) n += c->rows();
    return n;
}

const std::uint64_t NAN_BITS = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());

/// Moves every chunk's cells to where its rows belong in the target, closing the gaps that
/// chunks with fewer rows than room left. A chunk of another kind than the column's is converted
/// on the way by convert(cells, present, i): a forward pass, as every cell moves down or stays.
template <class Convert>
GrowableBuffer<std::uint64_t> join_cells(const ColumnPieces& p, ColumnKind kind, std::uint64_t filler,
                                         Convert convert) {
    GrowableBuffer<std::uint64_t>& out = *p.target;
    out.reserve(total_rows(p));
    std::uint64_t* to = out.data();
    std::size_t at = 0;
    for (ColumnChunk* c : p.chunks) {
        const std::size_t n = c->rows();
        const std::uint64_t* from = c->cells().data();
        if (c->kind() == ColumnKind::Empty) {
            std::fill(to + at, to + at + n, filler);
        } else if (c->kind() == kind) {
            if (from != to + at) std::memmove(to + at, from, n * sizeof(std::uint64_t));
        } else {
            for (std::size_t i = 0; i < n; ++i) to[at + i] = convert(from[i], c->present(), i);
        }
        at += n;
        c->release();
    }
    out.set_size(at);
    return std::move(out);
}

/// The presence mask of an integer or boolean column: empty when every entry is present.
std::vector<std::uint8_t> join_presence(const ColumnPieces& p) {
    std::vector<std::uint8_t> present;
    bool any_missing = false;
    for (const ColumnChunk* c : p.chunks) any_missing |= c->kind() == ColumnKind::Empty || !c->present().empty();
    if (!any_missing) return present;
    present.reserve(total_rows(p));
    for (const ColumnChunk* c : p.chunks) {
        if (c->kind() == ColumnKind::Empty || c->present().empty())
            present.resize(present.size() + c->rows(), c->kind() == ColumnKind::Empty ? 0 : 1);
        else
            present.insert(present.end(), c->present().begin(), c->present().end());
    }
    return present;
}

Array merge_reals(const ColumnPieces& p) {
    // Only integer chunks differ from a real column: missing entries become NaN.
    auto cells = join_cells(
        p, ColumnKind::Real, NAN_BITS,
        [](std::uint64_t bits, const GrowableBuffer<std::uint8_t>& present, std::size_t i) {
            const bool missing = !present.empty() && !present[i];
            return missing ? NAN_BITS
                           : std::bit_cast<std::uint64_t>(static_cast<double>(std::bit_cast<std::int64_t>(bits)));
        });
    return array_of(DType::Float64, std::move(cells).reinterpreted<double>());
}

Array merge_integers(const ColumnPieces& p) {
    std::vector<std::uint8_t> present = join_presence(p);
    auto cells = join_cells(p, ColumnKind::Integer, 0,
                            [](std::uint64_t bits, const GrowableBuffer<std::uint8_t>&, std::size_t) { return bits; });
    return column_to_vector(
        {array_of(DType::Int64, std::move(cells).reinterpreted<std::int64_t>()), std::move(present)});
}

Array merge_booleans(const ColumnPieces& p) {
    std::vector<std::uint8_t> present = join_presence(p);
    GrowableBuffer<std::uint8_t> values;
    values.reserve(total_rows(p));
    for (ColumnChunk* c : p.chunks) {
        if (c->kind() == ColumnKind::Empty)
            values.append(c->rows(), 0);
        else
            for (std::uint64_t bits : c->cells()) values.push_back(static_cast<std::uint8_t>(bits));
        c->release();
    }
    return column_to_vector({array_of(DType::Bool, std::move(values)), std::move(present)});
}

Array merge_texts(const ColumnPieces& p) {
    std::vector<Array> pieces;
    for (ColumnChunk* c : p.chunks) {
        for (Array& piece : c->take_texts()) pieces.push_back(std::move(piece));
    }
    // Absent entries live inside the text vectors, so the column needs no separate mask.
    return column_to_vector({detail::join_text_parts(std::move(pieces)), {}});
}

}  // namespace

Array merge_column(const ColumnPieces& pieces) {
    switch (pieces.kind) {
        case ColumnKind::Empty:
        case ColumnKind::Real:
            return merge_reals(pieces);
        case ColumnKind::Integer:
            return merge_integers(pieces);
        case ColumnKind::Boolean:
            return merge_booleans(pieces);
        case ColumnKind::Text:
            return merge_texts(pieces);
    }
    return {};
}

}  // namespace kaldex::csv
