#pragma once
// Stored bytes as text: UTF-8, each invalid sequence replaced by U+FFFD.

#include <string>
#include <string_view>

#include "common/utf8.h"

namespace kaldex::h5 {

/// The bytes decoded as UTF-8; valid input comes back unchanged, each maximal invalid
/// subsequence becomes one U+FFFD.
inline std::string decode_utf8(std::string_view bytes) {
    return detail::repair_utf8(bytes);
}

}  // namespace kaldex::h5
