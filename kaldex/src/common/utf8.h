#pragma once
// UTF-8 checks and repair: undecodable bytes become U+FFFD, one per maximal invalid run as the
// Unicode standard recommends.

#include <cstddef>
#include <string>
#include <string_view>

namespace kaldex::detail {

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";
inline constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

/// The length of the well-formed sequence at the start of bytes, or 0 when it is ill-formed; then
/// invalid_length is the length of its maximal ill-formed prefix (at least 1).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t& invalid_length) noexcept;

/// Whether every byte belongs to a well-formed UTF-8 sequence (checked on several cores).
bool is_valid_utf8(std::string_view bytes);

/// The bytes with every ill-formed run replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

}  // namespace kaldex::detail
