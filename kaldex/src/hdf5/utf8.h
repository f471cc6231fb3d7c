#pragma once
// Stored bytes as text: UTF-8, each invalid sequence replaced by U+FFFD.

#include <string>
#include <string_view>

namespace kaldex::h5 {

/// The bytes decoded as UTF-8; valid input comes back unchanged, each maximal invalid
/// subsequence becomes one U+FFFD (the usual replacement rule).
std::string decode_utf8(std::string_view bytes);

}  // namespace kaldex::h5
