#include "csv/chunk_plan.h"

#include <algorithm>
#include <cstring>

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

std::size_t count_quotes(std::string_view s) noexcept {
    std::size_t n = 0;
    for (const char *p = s.data(), *e = s.data() + s.size();
         (p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(e - p)))) != nullptr; ++p)
        ++n;
    return n;
}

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

/// Line ends counted by one byte each: a CR followed by an LF is not counted, so a CR LF counts once.
std::size_t line_ends(std::string_view text) noexcept {
    std::size_t n = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time (and the byte after them), counted in byte lanes that are summed
    // before they can overflow.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (i + 16 < text.size()) {
        __m128i lanes = _mm_setzero_si128();
        for (int round = 0; round < 255 && i + 16 < text.size(); ++round, i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
            const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(x, cr));
            lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(x, lf), lone_cr));
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        n += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < text.size(); ++i) {
        n += text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'));
    }
    return n;
}

}  // namespace

std::size_t row_bound(std::string_view text) noexcept {
    if (text.empty()) return 0;
    const char last = text.back();
    return line_ends(text) + (last == '\n' || last == '\r' ? 0 : 1);
}

std::size_t chunk_count_for(std::size_t bytes, std::size_t columns) noexcept {
    const std::size_t min_bytes = std::max(MIN_CHUNK_BYTES, columns * STATE_BYTES_PER_COLUMN);
    return std::clamp<std::size_t>(bytes / min_bytes, 1, 2 * worker_count());
}

std::vector<std::size_t> plan_chunks(std::string_view text, std::size_t begin, std::size_t end, std::size_t count) {
    std::vector<std::size_t> bounds{begin};
    if (count <= 1 || end <= begin) {
        bounds.push_back(end);
        return bounds;
    }
    const std::size_t step = (end - begin) / count;
    std::vector<std::size_t> quotes(count, 0);  // quotes in each nominal piece
    parallel_for(
        count,
        [&](std::size_t k) {
            const std::size_t a = begin + k * step;
            const std::size_t b = k + 1 == count ? end : a + step;
            quotes[k] = count_quotes(text.substr(a, b - a));
        },
        end - begin >= MIN_CHUNK_BYTES ? worker_count() : 1);
    std::size_t quotes_before = 0;
    for (std::size_t k = 1; k < count; ++k) {
        quotes_before += quotes[k - 1];
        const std::size_t at = begin + k * step;
        if (at < bounds.back()) continue;  // the previous chunk already reaches past this piece
        const std::size_t start = next_row_start(text, at, end, quotes_before % 2 == 1);
        if (start >= end) break;
        if (start > bounds.back()) bounds.push_back(start);
    }
    bounds.push_back(end);
    return bounds;
}

}  // namespace kaldex::csv
