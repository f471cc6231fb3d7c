#include "csv/column_merge.h"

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

Array merge_reals(const ColumnPieces& p) {
    GrowableBuffer<double> out;
    out.reserve(total_rows(p));  // untouched until filled, chunk by chunk, as the chunks are freed
    for (ColumnChunk* c : p.chunks) {
        if (c->kind() == ColumnKind::Empty) {
            out.append(c->rows(), std::numeric_limits<double>::quiet_NaN());
        } else if (c->kind() == ColumnKind::Real) {
            static_assert(sizeof(double) == sizeof(std::uint64_t));
            out.append(reinterpret_cast<const double*>(c->cells().data()), c->rows());
        } else {  // integers
            const auto& cells = c->cells();
            const auto& present = c->present();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const bool missing = !present.empty() && !present[i];
                out.push_back(missing ? std::numeric_limits<double>::quiet_NaN()
                                      : static_cast<double>(std::bit_cast<std::int64_t>(cells[i])));
            }
        }
        c->release();
    }
    return array_of(DType::Float64, std::move(out));
}

/// Integers (int64) or booleans (0/1 bytes) with their presence mask.
template <class T>
ParsedColumn merge_cells(const ColumnPieces& p, DType dtype) {
    const std::size_t n = total_rows(p);
    GrowableBuffer<T> values;
    values.reserve(n);
    std::vector<std::uint8_t> present;
    bool any_missing = false;
    for (const ColumnChunk* c : p.chunks) any_missing |= c->kind() == ColumnKind::Empty || !c->present().empty();
    if (any_missing) present.reserve(n);
    for (ColumnChunk* c : p.chunks) {
        if (c->kind() == ColumnKind::Empty) {
            values.append(c->rows(), T{});
            if (any_missing) present.resize(present.size() + c->rows(), 0);
        } else {
            for (std::uint64_t bits : c->cells()) values.push_back(static_cast<T>(bits));
            if (any_missing && c->present().empty())
                present.resize(present.size() + c->rows(), 1);
            else if (any_missing)
                present.insert(present.end(), c->present().begin(), c->present().end());
        }
        c->release();
    }
    return {array_of(dtype, std::move(values)), std::move(present)};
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
            return column_to_vector(merge_cells<std::int64_t>(pieces, DType::Int64));
        case ColumnKind::Boolean:
            return column_to_vector(merge_cells<std::uint8_t>(pieces, DType::Bool));
        case ColumnKind::Text:
            return merge_texts(pieces);
    }
    return {};
}

}  // namespace kaldex::csv
