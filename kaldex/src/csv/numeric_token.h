#pragma once
// The inspection's test of whether a token reads as a number.

#include <string_view>

namespace kaldex::csv {

/// A trimmed, non-empty token that reads as a floating-point number (sign, digits with an
/// optional fraction or a fraction alone, optional exponent, underscores between digits; or nan,
/// inf, infinity in any case); failing that, the same with every "," read as ".".
bool is_numeric_token(std::string_view token);

}  // namespace kaldex::csv
