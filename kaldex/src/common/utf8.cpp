/*
 * Checks and repairs UTF-8 in parallel. The input is cut into pieces at places where no sequence
 * can be split, each piece is scanned on its own, and the results are combined in order. Checking
 * and repair rest on the same sequence decoder, so they agree on what is ill-formed.
 */
#include "common/utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/parallel_for.h"

namespace kaldex::detail {

namespace {

constexpr bool is_continuation(unsigned char c) noexcept {
    return (c & 0xC0) == 0x80;
}

/// The allowed range of the second byte after a lead byte, and the sequence length (0: invalid).
struct LeadRule {
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t length = 0;
};

LeadRule lead_rule(unsigned char c) noexcept {
    if (c < 0x80) return {0, 0, 1};
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) return {0x80, 0xBF, 2};
    // A second byte below A0 would encode a value under U+0800, which fits in two bytes; F0 has a
    // raised lower bound for the same reason.
    if (c == 0xE0) return {0xA0, 0xBF, 3};
    if (c == 0xED) return {0x80, 0x9F, 3};  // no surrogates
    if (c >= 0xE1 && c <= 0xEF) return {0x80, 0xBF, 3};
    if (c == 0xF0) return {0x90, 0xBF, 4};
    if (c == 0xF4) return {0x80, 0x8F, 4};  // nothing above U+10FFFF
    if (c >= 0xF1 && c <= 0xF3) return {0x80, 0xBF, 4};
    return {};
}

/// Whether all eight bytes at p are ASCII.
bool ascii8(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

bool valid_range(std::string_view bytes) noexcept {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        // Skips eight ASCII bytes at a time; the length test keeps the load inside the view.
        if (i + 8 <= n && ascii8(bytes.data() + i)) {
            i += 8;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t len = utf8_sequence_length(bytes.substr(i), bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace

// bytes must not be empty, as the first byte is read unchecked.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& invalid_length) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const LeadRule rule = lead_rule(p[0]);
    invalid_length = 1;
    if (rule.length == 1) return 1;
    if (rule.length == 0) return 0;
    for (std::size_t k = 1; k < rule.length; ++k) {
        if (k >= bytes.size()) return 0;
        const bool ok = k == 1 ? (p[1] >= rule.low && p[1] <= rule.high) : is_continuation(p[k]);
        if (!ok) return 0;
        // Counts the bytes accepted so far. For E2 82 41 the third byte fails with the count at 2,
        // so E2 82 is one ill-formed run and 41 is read afresh.
        invalid_length = k + 1;
    }
    return rule.length;
}

namespace {

/// Starts of pieces of about PIECE bytes for work on several cores. Pieces start at ASCII bytes,
/// which never sit inside a multi-byte sequence; the last entry is the end.
std::vector<std::size_t> piece_starts(std::string_view bytes) {
    constexpr std::size_t PIECE = std::size_t{1} << 22;
    std::vector<std::size_t> starts{0};
    for (std::size_t at = PIECE; at < bytes.size(); at += PIECE) {
        // A long non-ASCII stretch can push the previous start beyond at; the search then resumes
        // from there, and the test below drops a repeated start.
        std::size_t s = std::max(at, starts.back());
        while (s < bytes.size() && static_cast<unsigned char>(bytes[s]) >= 0x80) ++s;
        if (s >= bytes.size()) break;
        if (s > starts.back()) starts.push_back(s);
    }
    // Empty input yields 0, 0, which is one empty piece, so callers can subtract one from the
    // size. Ten MiB of ASCII yields starts at 0, 4 and 8 MiB, then the end.
    starts.push_back(bytes.size());
    return starts;
}

std::string repair_range(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t len = utf8_sequence_length(bytes.substr(i), bad);
        if (len == 0) {
            out += REPLACEMENT_CHARACTER;
            // bad is at least 1, so the loop moves on even over a lone stray byte.
            i += bad;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    const std::vector<std::size_t> starts = piece_starts(bytes);
    std::atomic<bool> valid{true};
    parallel_for(starts.size() - 1, [&](std::size_t k) {
        // Once one piece has failed, pieces not yet begun are skipped; those already running
        // finish their scan.
        if (valid && !valid_range(bytes.substr(starts[k], starts[k + 1] - starts[k]))) valid = false;
    });
    return valid;
}

std::string repair_utf8(std::string_view bytes) {
    const std::vector<std::size_t> starts = piece_starts(bytes);
    std::vector<std::string> pieces(starts.size() - 1);
    // Each task writes only its own slot, so no lock is needed and the order of the pieces is
    // kept.
    parallel_for(pieces.size(),
                 [&](std::size_t k) { pieces[k] = repair_range(bytes.substr(starts[k], starts[k + 1] - starts[k])); });
    if (pieces.size() == 1) return std::move(pieces.front());
    std::size_t total = 0;
    for (const std::string& p : pieces) total += p.size();
    std::string out;
    out.reserve(total);
    for (std::string& p : pieces) {
        out += p;
        p = std::string();
    }
    return out;
}

}  // namespace kaldex::detail
