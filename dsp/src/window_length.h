#pragma once
// Length checks shared by the window generators.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "dsp/windows_class.h"

namespace dsp::detail {

// The number of values for a requested length, refusing lengths below `minimum` or so large
// that building them would exhaust memory.
inline std::size_t checked_window_length(std::int64_t length, std::int64_t minimum) {
    if (length < minimum || length > MAX_WINDOW_LENGTH) {
        throw std::invalid_argument("window length must be between " + std::to_string(minimum) + " and " +
                                    std::to_string(MAX_WINDOW_LENGTH) + ", got " + std::to_string(length) + ".");
    }
    return static_cast<std::size_t>(length);
}

// Fills the upper half of a symmetric window from its lower half, so that both halves agree
// to the bit.
template <typename Vector>
void mirror_lower_half(Vector& window) {
    const std::size_t size = window.size();
    for (std::size_t i = 0; i < size / 2; ++i) window[size - 1 - i] = window[i];
}

}  // namespace dsp::detail
