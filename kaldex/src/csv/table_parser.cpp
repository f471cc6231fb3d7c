#include "csv/table_parser.h"

#include <algorithm>
#include <numeric>

#include "common/parallel_for.h"
#include "csv/chunk_plan.h"
#include "csv/column_merge.h"
#include "csv/growable_buffer.h"
#include "csv/inspection.h"
#include "kaldex/errors.h"

namespace kaldex::csv {

using detail::parallel_for;
using detail::worker_count;

namespace {

/// Below this many entries, starting threads costs more than merging on one.
constexpr std::size_t PARALLEL_MERGE_CELLS = std::size_t{1} << 20;

struct HeadSink {
    std::vector<std::string>& values;
    const std::string& path;

    void field(std::size_t j, const Field& f) {
        if (j >= MAX_COLUMNS) fail_too_many_columns(path);
        values.push_back(f.escaped ? unescape(f.text) : std::string(f.text));
    }
};

[[noreturn]] void fail_unterminated(std::string_view text, std::size_t at, const std::string& path) {
    fail(ErrorKind::Format,
         "Unterminated quoted field starting in line " + std::to_string(line_number_at(text, at)) + " of " + path);
}

[[noreturn]] void fail_chunk(std::string_view text, const ChunkResult& r, std::size_t width, const std::string& path) {
    if (r.status == ChunkResult::Status::Unterminated) fail_unterminated(text, r.error_at, path);
    if (r.status == ChunkResult::Status::TooSparse)
        fail(ErrorKind::InvalidValue, "Too many missing entries in " + path + ": its rows are far shorter than its " +
                                          std::to_string(width) + " columns");
    fail(ErrorKind::Format, "Expected " + std::to_string(width) + " fields in line " +
                                std::to_string(line_number_at(text, r.error_at)) + " of " + path + ", saw " +
                                std::to_string(r.error_fields));
}

struct ParsedChunks {
    std::vector<std::size_t> bounds;
    std::vector<ChunkResult> results;
    std::vector<GrowableBuffer<std::uint64_t>> targets;  // per wanted column, its chunks' cells in turn
};

/// Room in the finished columns for every chunk's numbers, at offsets that follow from the most
/// rows each chunk can hold, so that chunks write them where they stay (see merge_column).
std::vector<ChunkSlots> place_chunks(const std::vector<std::size_t>& rows, const ColumnMask& wanted,
                                     std::vector<GrowableBuffer<std::uint64_t>>& targets) {
    std::vector<ChunkSlots> slots(rows.size());
    std::size_t total = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        slots[k].rows = rows[k];
        total += rows[k];
    }
    targets.clear();
    targets.resize(wanted.size());
    for (std::size_t j = 0; j < wanted.size(); ++j) {
        if (wanted[j]) targets[j].reserve(total);  // mapped pages, untouched until written
    }
    std::size_t offset = 0;
    for (ChunkSlots& s : slots) {
        s.columns.resize(wanted.size(), nullptr);
        for (std::size_t j = 0; j < wanted.size(); ++j) {
            if (wanted[j]) s.columns[j] = targets[j].data() + offset;
        }
        offset += s.rows;
    }
    return slots;
}

/// Parses every chunk; when a chunk's start turns out not to be a row start (its predecessor
/// ran into an unfinished quoted field), parses the whole body as one chunk instead.
ParsedChunks parse_chunks(std::string_view text, const Dialect& dialect, const TableHead& head,
                          const ColumnMask& wanted, const std::string& path, const TextRelease& release,
                          ChunkPlan plan) {
    const std::size_t end = text.size();
    ParsedChunks parsed;
    auto& bounds = parsed.bounds;
    auto& results = parsed.results;
    bounds = std::move(plan.bounds);
    std::vector<ChunkSlots> slots = place_chunks(plan.rows, wanted, parsed.targets);
    // The scans so far brought every page of the text in; the chunks bring back theirs in turn
    // and give them back as they go, so the text is never resident in full beside the columns.
    if (release) release(head.body_begin, end);
    results.resize(bounds.size() - 1);
    parallel_for(results.size(), [&](std::size_t k) {
        results[k] = parse_chunk(text, dialect, bounds[k], bounds[k + 1], wanted, release, slots[k]);
    });
    for (std::size_t k = 0; k < results.size(); ++k) {
        const bool last = k + 1 == results.size();
        if (results[k].status == ChunkResult::Status::TooManyFields ||
            results[k].status == ChunkResult::Status::TooSparse)
            fail_chunk(text, results[k], wanted.size(), path);
        if (results[k].status == ChunkResult::Status::Unterminated && !last) {
            results.clear();
            bounds = {head.body_begin, end};
            slots = place_chunks({std::accumulate(plan.rows.begin(), plan.rows.end(), std::size_t{0})}, wanted,
                                 parsed.targets);
            results.push_back(parse_chunk(text, dialect, head.body_begin, end, wanted, release, slots.front()));
            break;
        }
    }
    if (results.back().status != ChunkResult::Status::Clean) fail_chunk(text, results.back(), wanted.size(), path);
    return parsed;
}

/// The joined kind of every wanted column over all chunks.
std::vector<ColumnKind> column_kinds(const std::vector<ChunkResult>& chunks, const ColumnMask& wanted) {
    std::vector<ColumnKind> kinds(wanted.size(), ColumnKind::Empty);
    for (const ChunkResult& c : chunks) {
        for (std::size_t j = 0; j < kinds.size(); ++j) kinds[j] = join(kinds[j], c.columns[j].kind());
    }
    return kinds;
}

/// Text columns need texts for every row: those rows a chunk held as numbers (or before it saw
/// its first text) are scanned once more, one scan per chunk at most.
void recover_text_rows(std::string_view text, const Dialect& dialect, const std::vector<std::size_t>& bounds,
                       std::vector<ChunkResult>& chunks, const std::vector<ColumnKind>& kinds) {
    parallel_for(chunks.size(), [&](std::size_t k) {
        ChunkResult& chunk = chunks[k];
        std::vector<std::size_t> limits(kinds.size(), 0);
        bool any = false;
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            if (kinds[j] != ColumnKind::Text) continue;
            const ColumnChunk& c = chunk.columns[j];
            limits[j] = c.kind() == ColumnKind::Text ? c.text_from() : c.rows();
            any |= limits[j] > 0;
        }
        if (!any) return;
        auto texts = recover_texts(text, dialect, bounds[k], bounds[k + 1], limits);
        for (std::size_t j = 0; j < kinds.size(); ++j) {
            if (limits[j] == 0) continue;
            if (chunk.columns[j].kind() != ColumnKind::Text)
                chunk.columns[j] = ColumnChunk::texts(std::move(texts[j]));
            else
                chunk.columns[j].prepend_texts(std::move(texts[j]));
        }
    });
}

TableBody parse_planned(std::string_view text, const Dialect& dialect, const TableHead& head, const ColumnMask& wanted,
                        const std::string& path, ChunkPlan plan, const TextRelease& release) {
    ParsedChunks parsed = parse_chunks(text, dialect, head, wanted, path, release, std::move(plan));
    std::vector<ChunkResult>& chunks = parsed.results;
    const std::vector<ColumnKind> kinds = column_kinds(chunks, wanted);
    recover_text_rows(text, dialect, parsed.bounds, chunks, kinds);
    TableBody body;
    for (const ChunkResult& c : chunks) body.n_rows += c.rows;
    body.columns.resize(wanted.size());
    // Numbers already sit in their finished columns; what chunks hold of their own (texts,
    // booleans) is freed as soon as it is copied, so it never stays alive twice in full.
    const bool large = body.n_rows * wanted.size() >= PARALLEL_MERGE_CELLS;
    parallel_for(
        wanted.size(),
        [&](std::size_t j) {
            if (!wanted[j]) return;
            ColumnPieces pieces{{}, kinds[j], &parsed.targets[j]};
            for (ChunkResult& c : chunks) pieces.chunks.push_back(&c.columns[j]);
            body.columns[j] = merge_column(pieces);
        },
        large ? worker_count() : 1);
    return body;
}

}  // namespace

TableHead read_table_head(std::string_view text, const Dialect& dialect, bool has_header, const std::string& path) {
    TableHead head;
    Tokenizer tokenizer(text, dialect, 0, text.size());
    std::vector<std::string> values;
    HeadSink sink{values, path};
    const RowStatus status = tokenizer.next_row(sink);
    if (status == RowStatus::End) fail(ErrorKind::InvalidValue, "No CSV content rows found in: " + path);
    if (status == RowStatus::Unterminated) fail_unterminated(text, tokenizer.unterminated_at(), path);
    head.n_columns = values.size();
    head.body_begin = has_header ? tokenizer.position() : tokenizer.row_begin();
    if (has_header) head.header = std::move(values);
    return head;
}

TableBody parse_table_body(std::string_view text, const Dialect& dialect, const TableHead& head,
                           const ColumnMask& wanted, const std::string& path, const TextRelease& release) {
    const std::size_t end = text.size();
    ChunkPlan plan = survey_chunks(text, head.body_begin, end, chunk_count_for(end - head.body_begin, head.n_columns));
    const bool ascii = plan.ascii;
    TableBody body = parse_planned(text, dialect, head, wanted, path, std::move(plan), release);
    body.ascii = ascii;
    return body;
}

TableBody parse_table_body_in_chunks(std::string_view text, const Dialect& dialect, const TableHead& head,
                                     const ColumnMask& wanted, const std::string& path, std::vector<std::size_t> bounds,
                                     const TextRelease& release) {
    ChunkPlan plan;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
        plan.rows.push_back(row_bound(text.substr(bounds[k], bounds[k + 1] - bounds[k])));
    plan.bounds = std::move(bounds);
    return parse_planned(text, dialect, head, wanted, path, std::move(plan), release);
}

}  // namespace kaldex::csv
