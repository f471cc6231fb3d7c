#include "csv/chunk_parser.h"

#include <algorithm>

namespace kaldex::csv {

namespace {

/// Short rows are filled with missing entries; past this many per byte of the chunk, a small
/// hostile file (a very wide header over many one-field rows) would ask for unbounded memory.
constexpr std::size_t FILLS_PER_BYTE = 64;
constexpr std::size_t FREE_FILLS = std::size_t{1} << 22;

struct ChunkSink {
    std::vector<ColumnChunk>& columns;
    const ColumnMask& wanted;
    const char* base;

    void field(std::size_t j, const Field& f) {
        if (j < columns.size() && wanted[j]) columns[j].add(f, base);
    }
};

struct RecoverySink {
    std::vector<GrowableBuffer<TextSpan>>& spans;
    const std::vector<std::size_t>& limits;
    const char* base;
    std::size_t row = 0;

    void field(std::size_t j, const Field& f) {
        if (j < spans.size() && row < limits[j]) spans[j].push_back(TextSpan::of(f, base));
    }
};

}  // namespace

ChunkResult parse_chunk(std::string_view text, const Dialect& dialect, std::size_t begin, std::size_t end,
                        const ColumnMask& wanted) {
    ChunkResult result;
    result.columns.resize(wanted.size());
    const std::size_t width = wanted.size();
    Tokenizer tokenizer(text, dialect, begin, end);
    ChunkSink sink{result.columns, wanted, text.data()};
    const std::size_t fill_limit = FREE_FILLS + FILLS_PER_BYTE * (end - begin);
    std::size_t fills = 0;
    while (true) {
        const RowStatus status = tokenizer.next_row(sink);
        if (status == RowStatus::End) return result;
        if (status == RowStatus::Unterminated) {
            result.status = ChunkResult::Status::Unterminated;
            result.error_at = tokenizer.unterminated_at();
            return result;
        }
        const std::size_t n = tokenizer.fields();
        if (n > width) {
            result.status = ChunkResult::Status::TooManyFields;
            result.error_at = tokenizer.row_begin();
            result.error_fields = n;
            return result;
        }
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
    }
}

std::vector<GrowableBuffer<TextSpan>> recover_spans(std::string_view text, const Dialect& dialect, std::size_t begin,
                                                 std::size_t end, const std::vector<std::size_t>& limits) {
    std::vector<GrowableBuffer<TextSpan>> spans(limits.size());
    const std::size_t rows = limits.empty() ? 0 : *std::max_element(limits.begin(), limits.end());
    Tokenizer tokenizer(text, dialect, begin, end);
    RecoverySink sink{spans, limits, text.data()};
    for (; sink.row < rows; ++sink.row) {
        if (tokenizer.next_row(sink) != RowStatus::Row) break;  // the first scan already saw these rows
        for (std::size_t j = tokenizer.fields(); j < limits.size(); ++j) {
            if (sink.row < limits[j]) spans[j].push_back(TextSpan{});
        }
    }
    return spans;
}

}  // namespace kaldex::csv
