#pragma once
// The ten theme colour roles with their defaults, merging a configured map over them, and the
// process-wide map the theme currently paints with. Plain C++, so the configuration file and
// the dialogs share it with the theme.

#include <array>
#include <string>
#include <string_view>

#include "kaldex/ordered_map.h"

namespace tavrel {

/// Colour role name -> colour text ("#" and six lower-case hexadecimal digits).
using ColorMap = kaldex::OrderedMap<std::string, std::string>;

struct ColorRole {
    std::string_view role;
    std::string_view color;
};

/// The roles in declaration order, which is also their order in a saved configuration file.
inline constexpr std::array<ColorRole, 10> DEFAULT_COLORS = {{
    {"window", "#1a2330"},
    {"chrome", "#223044"},
    {"title", "#15202c"},
    {"accent", "#1aa3c4"},
    {"accent_text", "#062328"},
    {"text", "#e7eef5"},
    {"button", "#31485f"},
    {"border", "#4d6a84"},
    {"plot_background", "#1a2330"},
    {"plot_foreground", "#e7eef5"},
}};

/// Every role in role order: the default, replaced by colors' non-empty text for a known role.
/// Unknown roles and empty texts are ignored; colour texts are not validated.
ColorMap merge_colors(const ColorMap& colors = {});

/// A copy of the map the theme currently uses (the defaults until the theme is applied).
ColorMap current_colors();

/// Makes merge_colors(colors) the current map: the first step of applying the theme.
void set_current_colors(const ColorMap& colors);

}  // namespace tavrel
