/*
 * Turns a byte range of a table into columns by driving a Tokenizer whose fields land in a sink.
 * parse_chunk fills ColumnChunks, pads short rows and reports a bad row through the result's
 * status and position. recover_texts reads the range again for the original texts of leading rows,
 * which a column loses when it stored them as numbers and later turned to text.
 */
#include "csv/chunk_parser.h"

#include <algorithm>

#include "csv/chunk_plan.h"

namespace kaldex::csv {

namespace {

/// Short rows are filled with missing entries; past this many per byte of the chunk, a small
/// hostile file (a very wide header over many one-field rows) would ask for unbounded memory.
constexpr std::size_t FILLS_PER_BYTE = 64;
constexpr std::size_t FREE_FILLS = std::size_t{1} << 22;
// Parsed text is given back in steps of this size: large enough that the calls cost nothing.
constexpr std::size_t RELEASE_BYTES = std::size_t{2} << 20;

// Fields beyond the table's width are dropped here, because parse_chunk compares the field count
// only after the whole row has been read. The sink holds references, so the column vector must not
// be resized while it is in use.
struct ChunkSink {
    std::vector<ColumnChunk>& columns;
    const ColumnMask& wanted;

    void field(std::size_t j, const Field& f) {
        if (j < columns.size() && wanted[j]) columns[j].add(f);
    }
    const char* quick_field(std::size_t j, const char* begin, const char* end, const Tokenizer& tokenizer) {
        if (j >= columns.size() || !wanted[j]) return nullptr;
        return columns[j].add_number(begin, end, tokenizer);
    }
};

// The loop in recover_texts advances row, not the sink. Column j keeps rows 0 to limits[j] - 1.
struct RecoverySink {
    std::vector<TextVectorBuilder>& texts;
    const std::vector<std::size_t>& limits;
    std::size_t row = 0;

    void field(std::size_t j, const Field& f) {
        if (j < texts.size() && row < limits[j]) push_text(texts[j], f);
    }
};

}  // namespace

ChunkResult parse_chunk(std::string_view text, const Dialect& dialect, std::size_t begin, std::size_t end,
                        const ColumnMask& wanted, const TextRelease& release, const ChunkSlots& slots) {
    ChunkResult result;
    result.columns.resize(wanted.size());
    const std::size_t width = wanted.size();
    Tokenizer tokenizer(text, dialect, begin, end);
    const std::size_t rows = slots.columns.empty() ? row_bound(text.substr(begin, end - begin)) : slots.rows;
    for (std::size_t j = 0; j < width; ++j) {
        result.columns[j].expect_rows(rows, end - begin);
        if (!slots.columns.empty() && slots.columns[j]) result.columns[j].place(slots.columns[j]);
    }
    ChunkSink sink{result.columns, wanted};
    // The flat part keeps small chunks from being refused: 1,000 bytes may have 4,194,304 + 64,000
    // = 4,258,304 fills.
    const std::size_t fill_limit = FREE_FILLS + FILLS_PER_BYTE * (end - begin);
    std::size_t fills = 0;
    std::size_t released = begin;
    while (true) {
        const RowStatus status = tokenizer.next_row(sink);
        if (status == RowStatus::End) {
            if (release) release(released, end);
            return result;
        }
        if (status == RowStatus::Unterminated) {
            result.status = ChunkResult::Status::Unterminated;
            result.error_at = tokenizer.unterminated_at();
            return result;
        }
        const std::size_t n = tokenizer.fields();
        // The row's first fields are already in the columns but not in result.rows, so after a
        // failure the columns may be uneven and are not a usable partial result.
        if (n > width) {
            result.status = ChunkResult::Status::TooManyFields;
            result.error_at = tokenizer.row_begin();
            result.error_fields = n;
            return result;
        }
        // Skipped columns count towards the limit as well, although nothing is stored for them.
        fills += width - n;
        if (fills > fill_limit) {
            result.status = ChunkResult::Status::TooSparse;
            result.error_at = tokenizer.row_begin();
            return result;
        }
        for (std::size_t j = n; j < width; ++j) {
            if (wanted[j]) result.columns[j].add_missing();
        }
        ++result.rows;
        // Checked between rows, so a released range ends where the tokenizer has finished reading
        // a row.
        if (release && tokenizer.position() - released >= RELEASE_BYTES) {
            release(released, tokenizer.position());
            released = tokenizer.position();
        }
    }
}

std::vector<Array> recover_texts(std::string_view text, const Dialect& dialect, std::size_t begin, std::size_t end,
                                 const std::vector<std::size_t>& limits) {
    std::vector<TextVectorBuilder> texts(limits.size());
    // The deepest limit decides how far to read: limits of 0, 5 and 2 need five rows.
    const std::size_t rows = limits.empty() ? 0 : *std::max_element(limits.begin(), limits.end());
    Tokenizer tokenizer(text, dialect, begin, end);
    RecoverySink sink{texts, limits};
    for (; sink.row < rows; ++sink.row) {
        if (tokenizer.next_row(sink) != RowStatus::Row) break;  // the first scan already saw these rows
        // Short rows get absent entries here too, so that entry i of each column still belongs to
        // row i.
        for (std::size_t j = tokenizer.fields(); j < limits.size(); ++j) {
            if (sink.row < limits[j]) texts[j].push_absent();
        }
    }
    std::vector<Array> out(limits.size());
    for (std::size_t j = 0; j < limits.size(); ++j) {
        if (limits[j] > 0) out[j] = texts[j].finish(DType::Object);
    }
    return out;
}

}  // namespace kaldex::csv
