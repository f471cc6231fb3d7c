#include "config/theme_colors.h"

namespace tavrel {

namespace {

// The theme's one process-wide map, touched only on the GUI thread.
ColorMap& current_map() {
    static ColorMap map = merge_colors();
    return map;
}

}  // namespace

ColorMap merge_colors(const ColorMap& colors) {
    ColorMap merged;
    for (const ColorRole& role : DEFAULT_COLORS) {
        const std::string name(role.role);
        const std::string* given = colors.find(name);
        merged.insert_or_assign(name, given && !given->empty() ? *given : std::string(role.color));
    }
    return merged;
}

ColorMap current_colors() {
    return current_map();
}

void set_current_colors(const ColorMap& colors) {
    current_map() = merge_colors(colors);
}

}  // namespace tavrel
