// Fuzzes the tokenizer and the table parse: every field must lie inside the text, a parse split
// into chunks must agree with one over the whole body whenever its chunks end cleanly, and the
// full table parse must give vectors of one length or a kaldex::Error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "csv/chunk_parser.h"
#include "csv/chunk_plan.h"
#include "csv/table_parser.h"
#include "csv/tokenizer.h"
#include "kaldex/errors.h"

namespace {

constexpr const char* DELIMITERS[] = {",", ";", "\t", "|", "\\s+", "::", " "};

struct BoundsSink {
    std::string_view text;
    void field(std::size_t, const kaldex::csv::Field& f) const {
        if (f.text.data() < text.data() || f.text.data() + f.text.size() > text.data() + text.size()) __builtin_trap();
        if (f.escaped) (void)kaldex::csv::unescape(f.text);
    }
};

void check_tokenizer(std::string_view text, const kaldex::csv::Dialect& dialect) {
    kaldex::csv::Tokenizer tokenizer(text, dialect, 0, text.size());
    BoundsSink sink{text};
    std::size_t last = 0;
    while (tokenizer.next_row(sink) == kaldex::csv::RowStatus::Row) {
        if (tokenizer.position() <= last) __builtin_trap();  // every row moves forward
        last = tokenizer.position();
    }
}

void check_chunks(std::string_view text, const kaldex::csv::Dialect& dialect, std::size_t columns) {
    using kaldex::csv::ChunkResult;
    const kaldex::csv::ColumnMask wanted(columns, 1);
    const ChunkResult whole = kaldex::csv::parse_chunk(text, dialect, 0, text.size(), wanted);
    const auto bounds = kaldex::csv::plan_chunks(text, 0, text.size(), 4);
    std::size_t rows = 0;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        const ChunkResult part = kaldex::csv::parse_chunk(text, dialect, bounds[k], bounds[k + 1], wanted);
        if (part.status != ChunkResult::Status::Clean) return;  // the reader falls back or fails here
        rows += part.rows;
    }
    if (whole.status == ChunkResult::Status::Clean && rows != whole.rows) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    const std::string bytes = kaldex::detail::repair_utf8({reinterpret_cast<const char*>(data + 1), size - 1});
    const kaldex::csv::Dialect dialect = kaldex::csv::make_dialect(DELIMITERS[choice % 7]);
    check_tokenizer(bytes, dialect);
    check_chunks(bytes, dialect, 1 + (choice >> 5));
    try {
        const auto head = kaldex::csv::read_table_head(bytes, dialect, (choice & 0x10) != 0, "fuzz.csv");
        const kaldex::csv::ColumnMask wanted(head.n_columns, 1);
        const auto body = kaldex::csv::parse_table_body(bytes, dialect, head, wanted, "fuzz.csv");
        for (const auto& column : body.columns) {
            if (column.size() != body.n_rows) __builtin_trap();
        }
    } catch (const kaldex::Error&) {}
    return 0;
}
