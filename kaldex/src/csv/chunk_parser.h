#pragma once
// Tokenizing one chunk of a table's rows into its column chunks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "csv/column_chunk.h"
#include "csv/tokenizer.h"

namespace kaldex::csv {

/// Which columns a parse keeps (1) and skips (0); every column is still tokenized.
using ColumnMask = std::vector<std::uint8_t>;

struct ChunkResult {
    enum class Status : unsigned char { Clean, TooManyFields, Unterminated, TooSparse };
    Status status = Status::Clean;
    std::vector<ColumnChunk> columns;
    std::size_t rows = 0;
    std::size_t error_at = 0;      // the row start or opening quote the failure belongs to
    std::size_t error_fields = 0;  // fields of the row with too many
};

/// Called with text ranges a parse is done with, so that their memory can be given back.
using TextRelease = std::function<void(std::size_t begin, std::size_t end)>;

/// Where a chunk's numbers go: per column, a slot in the finished column with room for `rows`
/// cells (at least as many as the chunk's lines), or null for storage of the chunk's own.
struct ChunkSlots {
    std::vector<std::uint64_t*> columns;
    std::size_t rows = 0;
};

/// Parses rows of text[begin, end) into columns of the table's width; stops at the first row
/// with more fields than columns or a quoted field that runs past the end. Hands the rows it
/// has passed to release, a few megabytes at a time, when one is given.
ChunkResult parse_chunk(std::string_view text, const Dialect& dialect, std::size_t begin, std::size_t end,
                        const ColumnMask& wanted, const TextRelease& release = nullptr, const ChunkSlots& slots = {});

/// Tokenizes text[begin, end) again and returns, for every column j, the texts of its first
/// limits[j] rows (an empty vector where the limit is 0).
std::vector<Array> recover_texts(std::string_view text, const Dialect& dialect, std::size_t begin, std::size_t end,
                                 const std::vector<std::size_t>& limits);

}  // namespace kaldex::csv
