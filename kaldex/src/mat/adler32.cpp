/*
 * Computes the Adler-32 checksum piece by piece, carrying the state between calls as one 32-bit
 * number: the sum of the bytes in the low half, the sum of those running sums in the high half.
 * adler32_update takes the vector path when the processor has AVX2 and the scalar one otherwise.
 * The vector path handles whole 32-byte chunks, then packs both sums again and leaves the last
 * bytes, fewer than 32, to the scalar path.
 */
#include "mat/adler32.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kaldex::mat {

namespace {

constexpr std::uint32_t BASE = 65521;
// The most bytes before the sums must be reduced (zlib's NMAX), in whole 32-byte chunks.
constexpr std::size_t BLOCK = 5552 / 32 * 32;

std::uint32_t adler32_scalar(std::uint32_t adler, const unsigned char* data, std::size_t count) {
    std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    // From adler 1, the single byte 97 makes s1 = 98 and s2 = 98, which pack to 0x00620062.
    while (count > 0) {
        const std::size_t n = std::min(count, BLOCK);
        for (std::size_t i = 0; i < n; ++i) {
            s1 += data[i];
            s2 += s1;
        }
        s1 %= BASE;
        s2 %= BASE;
        data += n;
        count -= n;
    }
    return s1 | (s2 << 16);
}

#if defined(__x86_64__)
// Adds the eight 32-bit lanes by folding halves: eight to four, four to two, two to one.
__attribute__((target("avx2"))) std::uint32_t hsum(__m256i v) {
    const __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i y = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(y, _mm_shuffle_epi32(y, 0xB1))));
}

/// Per 32-byte chunk: s1 gains the bytes' sum, s2 gains 32 times s1 before the chunk plus the
/// bytes weighted 32 down to 1; the sums of a block stay within 32 bits until it is reduced.
__attribute__((target("avx2"))) std::uint32_t adler32_avx2(std::uint32_t adler, const unsigned char* data,
                                                           std::size_t count) {
    std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (count >= 32) {
        const std::size_t n = std::min(count, BLOCK) / 32 * 32;
        __m256i sums = zero, earlier = zero, weighted = zero;
        for (std::size_t i = 0; i < n; i += 32) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
            earlier = _mm256_add_epi32(earlier, sums);
            sums = _mm256_add_epi32(sums, _mm256_sad_epu8(bytes, zero));
            // A pair of products is at most 255 * (32 + 31) = 16065, so the signed 16-bit step
            // cannot saturate.
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
        }
        // s2 comes first because it needs s1 as it was before this block.
        s2 = (s2 + s1 * n + 32 * std::uint64_t{hsum(earlier)} + hsum(weighted)) % BASE;
        s1 = (s1 + hsum(sums)) % BASE;
        data += n;
        count -= n;
    }
    return adler32_scalar(static_cast<std::uint32_t>(s1 | (s2 << 16)), data, count);
}
#endif

}  // namespace

std::uint32_t adler32_update(std::uint32_t adler, const unsigned char* data, std::size_t count) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return adler32_avx2(adler, data, count);
#endif
    return adler32_scalar(adler, data, count);
}

}  // namespace kaldex::mat
