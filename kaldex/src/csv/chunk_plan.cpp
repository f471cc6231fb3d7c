#include "csv/chunk_plan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/parallel_for.h"

namespace kaldex::csv {

using detail::parallel_for;
using detail::worker_count;

namespace {

constexpr std::size_t MIN_CHUNK_BYTES = std::size_t{1} << 20;
constexpr std::size_t STATE_BYTES_PER_COLUMN = 256;

/// The first position after a line feed at or after `from` that lies outside quotes, given
/// whether `from` itself lies inside quotes.
std::size_t next_row_start(std::string_view text, std::size_t from, std::size_t end, bool inside) noexcept {
    for (std::size_t i = from; i < end; ++i) {
        if (text[i] == '"')
            inside = !inside;
        else if (text[i] == '\n' && !inside)
            return i + 1;
    }
    return end;
}

/// What one scan of text[i, j) finds: quotes, line ends (LF, and CR unless an LF follows, so a
/// CR LF counts once; the byte at j is looked at) and whether every byte is ASCII.
struct PieceCounts {
    std::size_t quotes = 0;
    std::size_t line_ends = 0;
    bool ascii = true;
};

PieceCounts count_piece(std::string_view text, std::size_t i, std::size_t j) noexcept {
    PieceCounts c;
    unsigned high = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time (and the byte after them), counted in byte lanes that are summed
    // before they can overflow.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i quote = _mm_set1_epi8('"');
    const auto sum = [](__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
               static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    };
    __m128i any = _mm_setzero_si128();
    while (i + 16 <= j && i + 16 < text.size()) {
        __m128i ends = _mm_setzero_si128();
        __m128i quotes = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 <= j && i + 16 < text.size(); ++round, i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
            const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(x, cr));
            ends = _mm_sub_epi8(ends, _mm_or_si128(_mm_cmpeq_epi8(x, lf), lone_cr));
            quotes = _mm_sub_epi8(quotes, _mm_cmpeq_epi8(x, quote));
            any = _mm_or_si128(any, x);
        }
        c.line_ends += sum(ends);
        c.quotes += sum(quotes);
    }
    high = static_cast<unsigned>(_mm_movemask_epi8(any));
#endif
    for (; i < j; ++i) {
        const char b = text[i];
        c.line_ends += b == '\n' || (b == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
        c.quotes += b == '"';
        high |= static_cast<unsigned char>(b) & 0x80u;
    }
    c.ascii = high == 0;
    return c;
}

}  // namespace

std::size_t row_bound(std::string_view text) noexcept {
    if (text.empty()) return 0;
    const char last = text.back();
    return count_piece(text, 0, text.size()).line_ends + (last == '\n' || last == '\r' ? 0 : 1);
}

std::size_t chunk_count_for(std::size_t bytes, std::size_t columns) noexcept {
    const std::size_t min_bytes = std::max(MIN_CHUNK_BYTES, columns * STATE_BYTES_PER_COLUMN);
    return std::clamp<std::size_t>(bytes / min_bytes, 1, 2 * worker_count());
}

ChunkPlan survey_chunks(std::string_view text, std::size_t begin, std::size_t end, std::size_t count) {
    ChunkPlan plan;
    plan.bounds = {begin};
    if (end <= begin) {
        plan.bounds.push_back(end);
        plan.rows.push_back(0);
        return plan;
    }
    count = std::max<std::size_t>(count, 1);
    const std::size_t step = (end - begin) / count;
    const auto piece_start = [&](std::size_t k) { return k == count ? end : begin + k * step; };
    std::vector<PieceCounts> pieces(count);
    parallel_for(
        count, [&](std::size_t k) { pieces[k] = count_piece(text, piece_start(k), piece_start(k + 1)); },
        end - begin >= MIN_CHUNK_BYTES ? worker_count() : 1);
    // Line ends before each boundary, from the pieces' counts and a short scan past a piece start.
    std::vector<std::size_t> ends_before{0};
    std::size_t quotes_before = 0;
    std::size_t lines_before = 0;
    for (std::size_t k = 1; k < count; ++k) {
        quotes_before += pieces[k - 1].quotes;
        lines_before += pieces[k - 1].line_ends;
        const std::size_t at = piece_start(k);
        if (at < plan.bounds.back()) continue;  // the previous chunk already reaches past this piece
        const std::size_t start = next_row_start(text, at, end, quotes_before % 2 == 1);
        if (start >= end) break;
        if (start > plan.bounds.back()) {
            plan.bounds.push_back(start);
            ends_before.push_back(lines_before + count_piece(text, at, start).line_ends);
        }
    }
    std::size_t lines = 0;
    for (const PieceCounts& p : pieces) {
        lines += p.line_ends;
        plan.ascii = plan.ascii && p.ascii;
    }
    const char last = text[end - 1];
    plan.bounds.push_back(end);
    ends_before.push_back(lines + (last == '\n' || last == '\r' ? 0 : 1));
    for (std::size_t k = 0; k + 1 < ends_before.size(); ++k) plan.rows.push_back(ends_before[k + 1] - ends_before[k]);
    return plan;
}

std::vector<std::size_t> plan_chunks(std::string_view text, std::size_t begin, std::size_t end, std::size_t count) {
    return survey_chunks(text, begin, end, count).bounds;
}

}  // namespace kaldex::csv
