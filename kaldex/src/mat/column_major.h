#pragma once
// MATLAB's dimensions and index order on Kaldex's row-major arrays: squeezing unit dimensions and
// reordering column-major elements so that element (i, j, ...) stays element (i, j, ...).

#include <cstddef>
#include <vector>

#include "kaldex/array.h"

namespace kaldex::mat {

/// The dimensions without their unit entries.
Shape squeezed(const Shape& dims);

/// The column-major position of each row-major position of an array of the given dimensions
/// (unit dimensions make no difference, so either the full or the squeezed dimensions serve).
std::vector<std::size_t> column_major_order(const Shape& dims);

/// The elements of a column-major buffer in row-major order.
template <class T>
std::vector<T> to_row_major(const T* column_major, const Shape& dims) {
    const Shape shape = squeezed(dims);
    const std::size_t n = element_count(shape);
    if (shape.size() <= 1) return std::vector<T>(column_major, column_major + n);
    std::vector<T> out(n);
    if (shape.size() == 2) {
        const std::size_t rows = shape[0], cols = shape[1];
        constexpr std::size_t BLOCK = 64;  // tiles keep both sides of the transpose in cache
        for (std::size_t r0 = 0; r0 < rows; r0 += BLOCK)
            for (std::size_t c0 = 0; c0 < cols; c0 += BLOCK)
                for (std::size_t r = r0; r < rows && r < r0 + BLOCK; ++r)
                    for (std::size_t c = c0; c < cols && c < c0 + BLOCK; ++c)
                        out[r * cols + c] = column_major[c * rows + r];
        return out;
    }
    const std::vector<std::size_t> order = column_major_order(shape);
    for (std::size_t i = 0; i < n; ++i) out[i] = column_major[order[i]];
    return out;
}

}  // namespace kaldex::mat
