/*
 * Copies the default trace colours into strings the caller owns.
 */
#include "config/app_config.h"

namespace tavrel {

std::vector<std::string> default_trace_colors() {
    return {DEFAULT_TRACE_COLORS.begin(), DEFAULT_TRACE_COLORS.end()};
}

}  // namespace tavrel
