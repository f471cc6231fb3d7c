#include "hdf5/utf8.h"

#include <cstddef>
#include <cstdint>

namespace kaldex::h5 {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

/// Length of the valid UTF-8 sequence at bytes[i], or 0 when it is invalid; *consumed is then
/// the length of the maximal invalid prefix to replace.
std::size_t valid_sequence(std::string_view bytes, std::size_t i, std::size_t* consumed) {
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t lead = b(i);
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        *consumed = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k < length && i + k < bytes.size(); ++k) {
        const std::uint8_t c = b(i + k);
        const std::uint8_t lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        if (c < lo || c > hi) break;
    }
    if (k == length) return length;
    *consumed = k;
    return 0;
}

}  // namespace

std::string decode_utf8(std::string_view bytes) {
    std::size_t i = 0;
    // Fast path: plain ASCII needs no work.
    while (i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) < 0x80) ++i;
    if (i == bytes.size()) return std::string(bytes);

    std::string out(bytes.substr(0, i));
    out.reserve(bytes.size() + 8);
    while (i < bytes.size()) {
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            out += bytes[i++];
            continue;
        }
        std::size_t consumed = 0;
        if (const std::size_t n = valid_sequence(bytes, i, &consumed)) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append(REPLACEMENT);
            i += consumed;
        }
    }
    return out;
}

}  // namespace kaldex::h5
