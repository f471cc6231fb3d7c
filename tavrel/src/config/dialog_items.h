#pragma once
// The fixed item lists of the configuration dialogs: each identifier with the label shown.

namespace tavrel {

struct DialogItem {
    const char* id;
    const char* label;
};

/// The roles both colour dialogs show, in display order ("accent_text" has no row).
inline constexpr DialogItem EDITABLE_COLOR_ROLES[] = {
    {"window", "Window background"},
    {"chrome", "Chrome / toolbar"},
    {"title", "Title bar"},
    {"accent", "Accent"},
    {"text", "Text"},
    {"button", "Button"},
    {"border", "Border"},
    {"plot_background", "Plot background"},
    {"plot_foreground", "Plot foreground"},
};

inline constexpr DialogItem FREQ_AXIS_ITEMS[] = {
    {"hz", "Hz"}, {"index", "Coefficient index"}, {"normalized", "Normalized frequency"}};

/// The sample types of raw .sig files; two blanks before each parenthesis.
inline constexpr DialogItem SAMPLE_TYPE_ITEMS[] = {{"int16", "int16  (fixed-point)"},
                                                   {"float32", "float32  (floating-point)"}};

}  // namespace tavrel
