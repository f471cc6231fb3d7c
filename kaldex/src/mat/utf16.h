#pragma once
// UTF-16 code units (MATLAB's chars) as UTF-8 text.

#include <string>

namespace kaldex::mat {

/// Surrogate pairs are joined; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(const std::u16string& units);

/// One code point appended as UTF-8 (surrogates and values past U+10FFFF as U+FFFD).
void append_utf8(std::string& out, char32_t c);

}  // namespace kaldex::mat
