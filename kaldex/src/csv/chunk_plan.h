#pragma once
// Splitting a table's rows into chunks that can be tokenized on separate cores.

#include <cstddef>
#include <string_view>
#include <vector>

namespace kaldex::csv {

/// How many chunks a body of bytes with this many columns is worth: enough to keep every core
/// busy, few enough that each chunk's per-column state stays small beside its bytes.
std::size_t chunk_count_for(std::size_t bytes, std::size_t columns) noexcept;

/// The most rows text can hold: its line ends (LF, CR LF or CR), and one more when its last
/// line has none.
std::size_t row_bound(std::string_view text) noexcept;

/// Chunks as plan_chunks gives them, with what the same scan of the text finds on the way.
struct ChunkPlan {
    std::vector<std::size_t> bounds;
    std::vector<std::size_t> rows;  // per chunk: its row_bound
    bool ascii = true;              // every byte from begin to end
};

/// plan_chunks and more, in one scan of text[begin, end).
ChunkPlan survey_chunks(std::string_view text, std::size_t begin, std::size_t end, std::size_t count);

/// Boundaries b0 = begin < b1 < ... < bk = end of up to `count` chunks. Each inner boundary
/// follows a line feed that is outside quotes if every quote before it opens or closes a quoted
/// field; the tokenizer checks that guess, and a wrong one makes the caller fall back to one chunk.
std::vector<std::size_t> plan_chunks(std::string_view text, std::size_t begin, std::size_t end, std::size_t count);

}  // namespace kaldex::csv
