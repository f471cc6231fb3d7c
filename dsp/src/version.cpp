/*
 * Supplies the library's name as a string with static lifetime.
 */
#include "dsp/version.h"

namespace dsp {

const char* library_name() noexcept { return "dsp"; }

}  // namespace dsp
