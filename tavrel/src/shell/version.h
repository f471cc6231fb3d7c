#pragma once
// The program's version, as the about and identity windows show it.

namespace tavrel {

inline constexpr const char* VERSION_TEXT = "1.00";

}  // namespace tavrel
