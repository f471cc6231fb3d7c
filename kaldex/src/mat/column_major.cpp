/*
 * Turns row-major positions into column-major ones by running a row-major counter over the
 * squeezed dimensions and weighting it with column-major strides.
 */
#include "mat/column_major.h"

namespace kaldex::mat {

Shape squeezed(const Shape& dims) {
    Shape out;
    for (std::size_t d : dims)
        if (d != 1) out.push_back(d);
    return out;
}

std::vector<std::size_t> column_major_order(const Shape& dims) {
    const Shape shape = squeezed(dims);
    const std::size_t n = element_count(shape);
    std::vector<std::size_t> order(n);
    std::vector<std::size_t> index(shape.size(), 0);   // row-major counter over the dimensions
    std::vector<std::size_t> stride(shape.size(), 1);  // column-major strides
    for (std::size_t k = 1; k < shape.size(); ++k) stride[k] = stride[k - 1] * shape[k - 1];
    // For 2×3 the strides are 1 and 2, so order becomes 0, 2, 4, 1, 3, 5.
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t pos = 0;
        for (std::size_t k = 0; k < shape.size(); ++k) pos += index[k] * stride[k];
        order[i] = pos;
        // The last dimension counts fastest; when full it resets and carries leftwards.
        for (std::size_t k = shape.size(); k-- > 0;) {
            if (++index[k] < shape[k]) break;
            index[k] = 0;
        }
    }
    return order;
}

}  // namespace kaldex::mat
